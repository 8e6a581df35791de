// What the wizard's work on one export costs: reading an export of N rows, adding every
// name to the chosen list and writing the import file. The list's key check and the
// writer's pairing of names with rows take the same time however many names there are,
// so ten times the rows should cost about ten times the time. The name page's list
// actions, as a person's keys and clicks on a list of 10,000 names make them, take a few
// milliseconds each. And what refusing an export of more fields than the wizard takes costs: the limit is
// reached in its first 8,192 rows, and the rest is never read, so an export of 1,000,000
// rows is refused in the time and memory of one of 100,000 ("MB read" and "MB peak", the
// most the process held above what it held before, stay the same).
// Run: build/release/bench/quenlith_names_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bytes_read.h"
#include "export_run.h"
#include "frm3.h"
#include "frm4.h"
#include "frmmain.h"
#include "machine/machine_init.h"
#include "mod_shared.h"
#include "simhost/clock.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"
#include "simhost/message_box.h"
#include "wizard_forms.h"

namespace {

namespace fs = std::filesystem;
namespace op = simhost::forms;

// A machine whose drive C holds an export of `rows` mailboxes, four columns each.
class ExportMachine {
public:
    explicit ExportMachine(int64_t rows)
        : directory_(fs::temp_directory_path() / ("quenlith-bench-" + std::to_string(rows)))
    {
        fs::remove_all(directory_);
        simhost::machine::initialise_machine(directory_, "SIMHOST");
        setenv("SIMHOST_DIR", directory_.c_str(), 1);
        std::ofstream csv(directory_ / "drive_c" / "export.csv", std::ios::binary);
        csv << "Obj-Class,Display Name,Alias Name,E-mail Addresses\r\n";
        for (int64_t n = 1; n <= rows; ++n) {
            std::string alias = "User" + std::to_string(n);
            csv << "Mailbox,User Number " << n << "," << alias << ",MS:ORG/SITE/" << alias << "%SMTP:" << alias
                << "@org.example\r\n";
        }
    }
    ~ExportMachine() { fs::remove_all(directory_); }

private:
    fs::path directory_;
};

// From the welcome page to the address-type page, SMTP chosen.
void ReachAddressPage()
{
    std::vector<Form*> forms = CreateWizardForms();
    op::start(forms, frmmain());
    op::click("frmmain.cmdnext");
    op::type("frm2.txtinputfile", "C:\\export.csv");
    op::type("frm2.txtoutputfile", "C:\\import.txt");
    op::wait(50);
    op::click("frm2.cmdNext");
    op::click("frm3.Option1(2)");
}

void BM_ReadAddAllAndWrite(benchmark::State& state)
{
    simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 9, 0, 0));
    ExportMachine machine(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ReachAddressPage();
        state.ResumeTiming();
        op::click("frm3.cmdnext");
        op::click("frm4.cmdall(0)");
        int err = WriteImportFile();
        state.PauseTiming();
        if (err != 0 || frm4().ListView2.Count() != state.range(0))
            state.SkipWithError("the names were not all written");
        op::forget();
        DestroyWizardForms();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// The name page's two lists and its Add, holding more names than an export can bring
// (its 32,767 fields hold 8,190 names in four columns), as the list actions of a person's keys
// and clicks use them.
class NamesForm : public Form {
public:
    explicit NamesForm(int64_t names) : Form("frmNames", 6000, 4000)
    {
        for (int64_t n = 1; n <= names; ++n) ListView1.Add(Key(n), "User Number " + std::to_string(n), 3);
        cmdAdd.Click = [this] { MoveSelectedItems(ListView1, ListView2); };
    }
    static std::string Key(int64_t n) { return "a" + std::to_string(n); }

    ListView ListView1{*this, "ListView1"};
    ListView ListView2{*this, "ListView2"};
    CommandButton cmdAdd{*this, "cmdAdd"};
};

std::vector<std::string> Keys(int64_t from, int64_t to)
{
    std::vector<std::string> keys;
    for (int64_t n = from; n <= to; ++n) keys.push_back(NamesForm::Key(n));
    return keys;
}

// With the first `chosenBefore` of N names chosen, one list action: the choice of the
// first `chosenAfter` names (Shift+End from the first name chooses them all; a Ctrl+click
// adds one to many), or, with `add`, the click on Add.
void RunListAction(benchmark::State& state, int64_t chosenBefore, int64_t chosenAfter, bool add)
{
    const auto before = Keys(1, chosenBefore), after = Keys(1, chosenAfter);
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<NamesForm>(state.range(0));
        op::start({form.get()}, *form);
        op::select("frmNames.ListView1", before);
        state.ResumeTiming();
        if (add) op::click("frmNames.cmdAdd");
        else op::select("frmNames.ListView1", after);
        state.PauseTiming();
        bool done = add ? form->ListView2.Count() == chosenBefore
                        : form->ListView1.Item(static_cast<int>(chosenAfter)).Selected != FALSE;
        if (!done) state.SkipWithError("the action did not choose the names");
        op::forget();
        form.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_ShiftEndChoosesEveryName(benchmark::State& state)
{
    RunListAction(state, 1, state.range(0), false);
}

void BM_CtrlClickAddsANameToHalfTheNames(benchmark::State& state)
{
    RunListAction(state, state.range(0) / 2, state.range(0) / 2 + 1, false);
}

void BM_AddMovesHalfTheNames(benchmark::State& state)
{
    RunListAction(state, state.range(0) / 2, 0, true);
}

BENCHMARK(BM_ShiftEndChoosesEveryName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CtrlClickAddsANameToHalfTheNames)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_AddMovesHalfTheNames)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The process's memory in kB as /proc/self/status gives it under `key` (VmRSS, VmHWM).
int64_t status_kb(std::string_view key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key)) return std::stoll(line.substr(key.size() + 1));
    }
    return 0;
}

void BM_RefuseTooManyFields(benchmark::State& state)
{
    simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 9, 0, 0));
    ExportMachine machine(state.range(0));
    uint64_t read = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReachAddressPage();
        simhost::message_boxes::clear();
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        int64_t residentBefore = status_kb("VmRSS:");
        uint64_t readBefore = bytes_read();
        state.ResumeTiming();
        op::click("frm3.cmdnext");
        state.PauseTiming();
        read = bytes_read() - readBefore;
        peak = status_kb("VmHWM:") - residentBefore;
        if (simhost::message_boxes::shown().size() != 1 || !frm3().Visible())
            state.SkipWithError("the export was not refused");
        op::forget();
        DestroyWizardForms();
        state.ResumeTiming();
    }
    state.counters["MB read"] = static_cast<double>(read) / 1e6;
    state.counters["MB peak"] = static_cast<double>(peak) / 1e3;
}

BENCHMARK(BM_RefuseTooManyFields)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ReadAddAllAndWrite)->Arg(800)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
