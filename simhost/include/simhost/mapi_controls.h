// The MAPI session and message controls of the forms runtime: sign on to the mail
// system, compose one message with attachments and send it through the mail dialog, in
// which the operator names the recipients (simhost/forms_operator.h). They deliver
// through Simple MAPI into the machine's mail organisation. Each member says which
// dispatch identifier it answers to. A failing method returns the control's error number
// (below); 0 is success. Neither control shows on its window.
#pragma once

#include <string>
#include <vector>

#include "simhost/forms.h"
#include "simhost/simple_mapi.h"

inline constexpr int mapErrUserAbort = 32001;      // the operator cancelled
inline constexpr int mapErrFailure = 32002;
inline constexpr int mapErrLoginFail = 32003;      // the sign-on failed
inline constexpr int mapErrInvalidSession = 32053; // no signed-on session
inline constexpr int mapErrAttachmentNotFound = 32011;

class MapiSessionControl : public Control {
public:
    using Control::Control;
    // Property 2: whether new mail is fetched at sign-on. Kept; there is no inbox to fetch.
    BOOL DownloadMail = FALSE;
    // Method 8: signs on (Simple MAPI MAPILogon); 0, mapErrLoginFail (also when the mail
    // system's library cannot be loaded), mapErrUserAbort or mapErrFailure. Signing on
    // again while signed on keeps the session and returns 0.
    int SignOn();
    // Property 5: the handle of the signed-on session, 0 before a sign-on. The session
    // stays open until the process ends: nothing signs it off.
    LHANDLE SessionID() const { return session_; }
    std::string Render() const override;  // nothing: the control is not shown

private:
    LHANDLE session_ = 0;
};

class MapiMessagesControl : public Control {
public:
    using Control::Control;
    // Property 31: the session to send through.
    LHANDLE SessionID = 0;
    // Property 19: the message addressed; -1 is the one being composed, the only one built.
    LONG MsgIndex = 0;
    // Property 20 and property 32.
    std::string MsgNoteText, MsgSubject;
    // Property 7: the attachment that the next three address, from 0; the message gets
    // as many attachments as the highest index set plus 1. A negative index throws
    // std::out_of_range.
    void SetAttachmentIndex(LONG index);
    LONG AttachmentIndex() const { return attachmentIndex_; }
    // Property 10: where in the note text the attachment sits.
    void SetAttachmentPosition(LONG position);
    // Property 9: the file attached, a path through the machine's drive mapping.
    void SetAttachmentPathName(std::string path);
    // Method 43: sends the composed message (MsgIndex -1), showing the mail dialog when
    // asked. 0, mapErrUserAbort when the dialog was cancelled, mapErrInvalidSession
    // without a signed-on session, mapErrAttachmentNotFound for an attached file that is
    // not there (before the dialog opens), or mapErrFailure. When the program draws, the
    // dialog is a window listing the organisation's recipients to choose from; otherwise the
    // operator names them, and the dialog refuses a name that names nobody or several
    // recipients, as it refuses an empty list, and waits for the operator's next answer;
    // when none is left it is cancelled. The composed message
    // has no recipients of its own, so sending without the dialog is not built
    // (mapErrFailure, said on standard error).
    int Send(BOOL showDialog);
    std::string Render() const override;  // nothing: the control is not shown

private:
    struct Attachment {
        LONG position = 0;
        std::string path;
    };
    Attachment& addressed_attachment();

    LONG attachmentIndex_ = 0;
    std::vector<Attachment> attachments_;
};
