// The forms runtime: windows ("forms") holding controls, with the properties, events and
// run-time services a forms program relies on. Nothing is drawn: an operator (a test, or a
// script for the real program) clicks and types through simhost::forms, and each visible
// window can be shown as text (simhost/forms_operator.h).
//
// A program declares each window as a class derived from Form whose members are its
// controls; a control registers itself with its form under its name (and its index, for
// an element of a control array), so that the operator can address it as "frm2.cmdNext"
// or "frm4.cmdaddmailbox(0)". Event handlers are std::function members that the form sets
// in its constructor. Everything runs on the one thread that calls RunForms.
// Positions and sizes are in twips (1/1440 inch); a screen pixel is 15 twips.
// Every change that a window shows is told to the host that draws the windows, if any
// (forms/change_notices.h), so that it redraws what changed when the event is over.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "simhost/wintypes.h"

class Form;
class Frame;

// What every control has: a name within its form, a place and size, enabled and visible
// states, and the focus.
class Control {
public:
    // index: the element of a control array, or -1 for a control of its own.
    Control(Form& form, std::string name, int index = -1);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    int Index() const { return index_; }
    Form& Parent() const { return form_; }

    void Move(LONG left, LONG top, LONG width, LONG height);
    LONG Left() const { return left_; }
    LONG Top() const { return top_; }
    LONG Width() const { return width_; }
    LONG Height() const { return height_; }

    BOOL Enabled() const { return enabled_; }
    void SetEnabled(BOOL enabled);
    BOOL Visible() const { return visible_; }
    void SetVisible(BOOL visible);

    // Moves the focus here; the control that had it runs its LostFocus handler first.
    // Throws std::logic_error for a control that cannot take the focus (a label, frame,
    // picture, timer or dialog; hidden, disabled, or on a hidden window).
    void SetFocus();
    BOOL HasFocus() const;
    std::function<void()> LostFocus;

    // One line (or a few) that shows the control as the operator would see it.
    virtual std::string Render() const = 0;

private:
    Form& form_;
    std::string name_;
    int index_;
    LONG left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    BOOL enabled_ = TRUE;
    BOOL visible_ = TRUE;
};

class CommandButton : public Control {
public:
    using Control::Control;
    const std::string& Caption() const { return caption_; }  // "&" marks the access key
    void SetCaption(std::string caption);
    // The window's default button, clicked by Enter, and its cancel button, clicked by
    // Escape: at most one of each per window, so setting one clears the window's other.
    BOOL Default() const { return default_; }
    void SetDefault(BOOL isDefault);
    BOOL Cancel() const { return cancel_; }
    void SetCancel(BOOL isCancel);
    std::function<void()> Click;
    std::string Render() const override;

private:
    std::string caption_;
    BOOL default_ = FALSE;
    BOOL cancel_ = FALSE;
};

class Label : public Control {
public:
    using Control::Control;
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    std::function<void()> Click;
    std::string Render() const override;

private:
    std::string caption_;
};

class TextBox : public Control {
public:
    using Control::Control;
    const std::string& Text() const { return text_; }
    // Sets the text; the selection is cleared and the caret goes to its end.
    void SetText(std::string text);
    LONG SelStart() const { return selStart_; }
    void SetSelStart(LONG start);  // held within the text
    LONG SelLength() const { return selLength_; }
    void SetSelLength(LONG length);  // held within the text after SelStart
    // A character shown for every character of the text (a password box), or '\0'.
    void SetPasswordChar(char shown);
    char PasswordChar() const { return passwordChar_; }
    std::string Render() const override;

private:
    std::string text_;
    LONG selStart_ = 0, selLength_ = 0;
    char passwordChar_ = '\0';
};

// A captioned frame, or with an empty caption a plain rule; it groups option buttons.
class Frame : public Control {
public:
    using Control::Control;
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    std::string Render() const override;

private:
    std::string caption_;
};

// Option buttons of one container (a frame, or the form when container is null) exclude
// each other. Setting Value to TRUE clears the others and, when the button was not
// selected before, runs Click with the button's index. A person's click
// (simhost/forms_operator.h) runs Click also on the button already selected.
class OptionButton : public Control {
public:
    OptionButton(Form& form, std::string name, int index, Frame* container);
    Frame* Container() const { return container_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    BOOL Value() const { return value_; }
    void SetValue(BOOL value);
    std::function<void(int index)> Click;
    std::string Render() const override;

private:
    Frame* container_;
    std::string caption_;
    BOOL value_ = FALSE;
};

inline constexpr int vbUnchecked = 0;
inline constexpr int vbChecked = 1;

class CheckBox : public Control {
public:
    using Control::Control;
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    int Value() const { return value_; }
    void SetValue(int value);  // 0 clear, 1 checked, 2 greyed; runs Click when it changes
    std::function<void()> Click;
    std::string Render() const override;

private:
    std::string caption_;
    int value_ = vbUnchecked;
};

// A drop-down list that accepts only its items.
class ComboBox : public Control {
public:
    using Control::Control;
    void AddItem(std::string item);
    int ListCount() const { return static_cast<int>(items_.size()); }
    const std::string& List(int index) const;  // 0-based
    int ListIndex() const { return listIndex_; }  // -1 when nothing is selected
    void SetListIndex(int index);  // -1 clears the selection
    // The selected item's text, or "" when nothing is selected.
    std::string Text() const;
    // Selects the first item equal to the text without regard to case and returns TRUE;
    // FALSE (and nothing changes) when no item is.
    BOOL SetText(const std::string& text);
    std::string Render() const override;

private:
    std::vector<std::string> items_;
    int listIndex_ = -1;
};

// Ticks every Interval ms of simhost clock time while enabled and its form is loaded,
// visible or not. A tick that falls due while another event runs waits for it; ticks
// never pile up.
class FormTimer : public Control {
public:
    using Control::Control;
    UINT Interval() const { return interval_; }
    void SetInterval(UINT milliseconds);
    std::function<void()> Tick;
    std::string Render() const override;

    // For the runtime: when the next tick is due, in clock milliseconds.
    int64_t due_ms = 0;

private:
    UINT interval_ = 0;
};

// A picture box or an image: a bitmap or icon group of the program's resources
// (simhost/resources.h), drawn by the window host and described in words to the operator.
class PictureBox : public Control {
public:
    using Control::Control;
    void SetPicture(std::string description, WORD resource = 0);
    const std::string& Picture() const { return picture_; }
    WORD PictureResource() const { return resource_; }
    std::string Render() const override;

private:
    std::string picture_;
    WORD resource_ = 0;
};

class ImageList : public Control {
public:
    using Control::Control;
    // Icons by position from 1, each with its key, a description and the icon group of
    // the program's resources that the window host draws.
    void AddImage(std::string key, std::string description, WORD resource = 0);
    int Count() const { return static_cast<int>(images_.size()); }
    const std::string& Key(int position) const;
    const std::string& Description(int position) const;
    WORD Resource(int position) const;
    std::string Render() const override;

private:
    struct Image {
        std::string key, description;
        WORD resource;
    };
    std::vector<Image> images_;
};

struct ListItem {
    std::string Key;
    std::string Text;
    int SmallIcon = 0;  // position in the list's small-icon image list
    BOOL Selected = FALSE;
};

inline constexpr int lvwIcon = 0;
inline constexpr int lvwSmallIcon = 1;
inline constexpr int lvwList = 2;
inline constexpr int lvwReport = 3;

// A list of items, addressed by position from 1. Keys are unique within the list and
// fixed once an item is added (change its text, icon and selection through Item only).
class ListView : public Control {
public:
    using Control::Control;
    void SetSmallIcons(ImageList* images);
    const ImageList* SmallIcons() const { return smallIcons_; }
    int View() const { return view_; }
    void SetView(int view);
    int Count() const { return static_cast<int>(items_.size() - gapSize_); }
    // An item to change (1 to Count()): the list counts as changed, as the caller may
    // write through the reference.
    ListItem& Item(int position);
    const ListItem& Item(int position) const;
    // Appends an item and returns its position; FALSE-like 0 when the key is already in
    // the list (the list is unchanged). Takes the same time however long the list is.
    int Add(std::string key, std::string text, int smallIcon);
    // 1 to Count(). Removing items from the last towards the first, as moving the chosen
    // items does, takes time in proportion to the list however many go.
    void Remove(int position);
    void Clear();
    void Refresh();
    std::function<void()> DblClick;
    std::string Render() const override;

private:
    ImageList* smallIcons_ = nullptr;
    int view_ = lvwIcon;
    std::size_t place_of(int position) const;
    void move_gap_to(std::size_t place);

    // The items in order around a gap of unused places where the last item was removed:
    // an item is moved only when the gap passes it.
    std::vector<ListItem> items_;
    std::size_t gapAt_ = 0, gapSize_ = 0;
    std::unordered_set<std::string> foldedKeys_;  // the items' keys in small letters
};

class ProgressBar : public Control {
public:
    using Control::Control;
    LONG Min() const { return min_; }
    LONG Max() const { return max_; }
    LONG Value() const { return value_; }
    void SetRange(LONG min, LONG max);
    void SetValue(LONG value);  // held within Min to Max
    std::string Render() const override;

private:
    LONG min_ = 0, max_ = 100, value_ = 0;
};

// The file-open dialog. ShowOpen waits for the operator (simhost/forms_operator.h): a
// chosen file sets FileName; a cancel leaves FileName as it was.
class CommonDialog : public Control {
public:
    using Control::Control;
    std::string InitDir, Filter, DialogTitle, FileName;
    void ShowOpen();
    std::string Render() const override;
};

// A window. Load runs once, at the first Load or Show; the window stays loaded until
// the program ends.
class Form {
public:
    Form(std::string name, LONG clientWidth, LONG clientHeight);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);

    // The position is a single-precision number of twips, as the platform keeps it, so a
    // window placed half a twip off the grid stays there.
    float Left() const { return left_; }
    float Top() const { return top_; }
    // Windows have a thin fixed border, so their size is taken as their client area's.
    LONG Width() const { return width_; }
    LONG Height() const { return height_; }
    void SetLeft(float left);
    void SetTop(float top);

    // Runs OnLoad when the window is not loaded yet.
    void Load();
    BOOL Loaded() const { return loaded_; }
    void Show();  // loads first when needed and brings the window to the front; never modal
    // The focus leaves a control of the window without its LostFocus handler.
    void Hide();
    // Runs OnUnload, then hides the window and unloads it (its timers stop); its controls
    // keep their contents. When no window is loaded any more, the program ends as soon as
    // the running event is over. Closing the window by its title bar unloads it.
    void Unload();
    BOOL Visible() const { return visible_; }
    // Redraws the window now, even in the middle of a handler (the operator sees it).
    void Refresh();

    std::function<void()> OnLoad;
    std::function<void()> OnUnload;

    // The form's controls in the order they were made (their tab order).
    const std::vector<Control*>& Controls() const { return controls_; }
    Control* FindControl(const std::string& name, int index) const;

private:
    friend class Control;
    std::string name_;
    std::string caption_;
    float left_ = 0, top_ = 0;
    LONG width_, height_;
    BOOL loaded_ = FALSE;
    BOOL visible_ = FALSE;
    std::vector<Control*> controls_;
};

// Runs the program: registers the forms, loads and shows the start-up form and runs it
// with the host that simhost's settings choose: the operator's actions
// (simhost/forms_operator.h) when SIMHOST_OPERATOR names a script ("-": standard input),
// else the windows of the X display that DISPLAY names, for a person to use.
// Returns the program's exit code: 0 after EndProgram, 2 when the operator's actions ran
// out while the program was still waiting for the operator, 3 after an action (or a
// handler under the window host) that failed, or when there is neither a script nor a
// display (said on standard error, naming both settings); 1 when the window host's
// display went away.
int RunForms(const std::vector<Form*>& forms, Form& startup);

// Ends the program at once, from inside any handler: no window is unloaded first and
// nothing after the call runs; every open file is closed. It unwinds the handlers by an
// exception of the runtime's own, so a handler's catch (...) must let it pass.
[[noreturn]] void EndProgram();

// Lets events that are due run (timer ticks), then returns. A tick that ends the program
// ends it from here too.
void DoEvents();

// The screen, in twips: the display's under the window host, else 640 x 480 pixels.
LONG ScreenWidth();
LONG ScreenHeight();

inline constexpr int vbDefault = 0;
inline constexpr int vbHourglass = 11;
// The mouse pointer over the whole screen.
void SetMousePointer(int pointer);
int MousePointer();

// A message box with the program's title; returns the button that closed it (IDOK,
// IDYES, ...), as MessageBoxA.
int MsgBox(const std::string& text, UINT type, const std::string& title);
