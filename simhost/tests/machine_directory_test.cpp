// The directory and the mail stores of the machine database: what a second object of a
// DN, or a second store of a mail user, meets.
#include <gtest/gtest.h>

#include "machine/database.h"
#include "machine/directory.h"
#include "machine/mail_store.h"
#include "machine/organisation.h"
#include "temp_machine.h"

namespace {

namespace machine = simhost::machine;

// Both refusals happen inside one transaction. Each must throw DatabaseError and still leave the
// transaction usable, so Bob's rows written afterwards commit together with Alice's.
TEST(MachineDirectory, ATakenDnAndASecondMailboxAreRefusedAndTheTransactionGoesOn)
{
    simhost::testing::TempMachine on;
    auto database = machine::Database::open_machine();
    database.transaction([&] {
        auto site = machine::replace_organisation(database, "Org", "Site", {"SRV1"});
        auto alice = machine::add_directory_object(database, site.id, std::nullopt, "/o=Org/ou=Site/cn=Alice", "Alice",
                                                   "mailuser");
        auto store = machine::add_mail_store(database, alice.id, "SRV1");
        try {
            // This DN differs from Alice's only in letter case, so the directory matches DNs
            // without regard to case. The message repeats the DN as it was given, not as it is
            // stored.
            machine::add_directory_object(database, site.id, std::nullopt, "/O=ORG/ou=site/cn=alice", "Other", "mailuser");
            ADD_FAILURE() << "a DN taken in another case was given again";
        } catch (const machine::DatabaseError& error) {
            EXPECT_STREQ(error.what(), "the directory holds /O=ORG/ou=site/cn=alice already");
        }
        try {
            // Alice already owns the store made above, so a second one for the same owner is
            // refused.
            machine::add_mail_store(database, alice.id, "SRV1");
            ADD_FAILURE() << "a mail user was given a second mailbox";
        } catch (const machine::DatabaseError& error) {
            EXPECT_EQ(error.what(), "the mail user " + std::to_string(alice.id) + " has a mailbox already");
        }
        // What was refused left nothing behind, and the transaction writes on.
        auto bob = machine::add_directory_object(database, site.id, std::nullopt, "/o=Org/ou=Site/cn=Bob", "Bob", "mailuser");
        machine::add_mail_store(database, bob.id, "SRV1");
        // The refused call did not replace Alice's store: her owner still finds the first one.
        EXPECT_EQ(machine::find_mail_store_of_owner(database, alice.id)->id, store.id);
    });
    // These counts run after the transaction has returned. Two objects and two stores, Alice's and
    // Bob's, mean nothing from the refused calls was committed.
    EXPECT_EQ(database.query_one("SELECT count(*) FROM directory_objects WHERE dn LIKE '/o=Org/%'")->integer(0), 2);
    EXPECT_EQ(database.query_one("SELECT count(*) FROM mail_stores")->integer(0), 2);
    // Looking up the original DN still gives "Alice", so the refused "Other" did not overwrite her
    // entry.
    EXPECT_EQ(machine::find_directory_object(database, "/o=Org/ou=Site/cn=Alice")->display_name, "Alice");
}

}  // namespace
