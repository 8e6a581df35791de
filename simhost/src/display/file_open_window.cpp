/*
 * A modal dialog for choosing a file to open, built of a drive choice, the current folder's path,
 * a list of folders and matching files, a name box, a type choice, and Open and Cancel buttons.
 * FileOpenDialog keeps the current folder and the patterns in force. Every action that changes
 * either one calls show_folder, which rebuilds the list and selects the folder's drive. open
 * either filters the list, enters a folder, or records the path and hides the window, while cancel
 * clears the choice. choose_file_to_open builds and runs the dialog on the toolkit's thread and
 * returns the path, or nullopt when the dialog was cancelled.
 */
#include "display/file_open_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>

#include <filesystem>

#include "display/dialog_button.h"
#include "display/dialog_window.h"
#include "display/display.h"
#include "display/file_filter.h"
#include "display/machine_folders.h"
#include "display/ready_list.h"
#include "machine/paths.h"

namespace simhost::display {
namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 340;
constexpr int kLabelWidth = 96;
constexpr int kRowHeight = 24;
// Folders are listed as "[name]", the way the platform's older dialogs listed them.
constexpr char kParentEntry[] = "[..]";

// The folder where the dialog starts: the one asked for, else the current one, else the
// first drive's root. A host folder off the drives (where a program was started) is never
// shown: the person would see a path that is not the platform's, with no drive chosen.
std::string starting_folder(const std::string& asked)
{
    if (!asked.empty() && is_folder(asked)) {
        std::string folder = folder_form(asked);
        if (machine::has_drive(folder)) return folder;
    }
    std::error_code error;
    std::string current = machine::to_platform_path(std::filesystem::current_path(error));
    if (!error && machine::has_drive(current)) return folder_form(current);
    auto drives = machine_drives();
    return drives.empty() ? folder_form(current) : drives.front();
}

class FileOpenDialog {
public:
    explicit FileOpenDialog(const FileOpenRequest& request)
        : title_(request.title.empty() ? "Open" : request.title),
          filters_(parse_file_filter(request.filter)),
          folder_(starting_folder(request.initialDirectory)),
          window_(kWidth, kHeight, title_.c_str())
    {
        // The fields start at 12 + 96 = 108 and are 440 - 108 - 12 = 320 pixels wide.
        const int fieldLeft = kMargin + kLabelWidth;
        const int fieldWidth = kWidth - fieldLeft - kMargin;
        int top = kMargin;
        add_label(top, "Drive:");
        drives_ = new Fl_Choice(fieldLeft, top, 80, kRowHeight);
        drives_->callback([](Fl_Widget*, void* self) { static_cast<FileOpenDialog*>(self)->drive_chosen(); }, this);
        top += kRowHeight + 6;
        folderLabel_ = new Fl_Box(kMargin, top, kWidth - 2 * kMargin, kRowHeight);
        folderLabel_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        top += kRowHeight;
        // The list takes what the two lower rows and three margins leave: with top at 66, this is
        // 340 - 66 - 48 - 36 = 190.
        const int listHeight = kHeight - top - 2 * kRowHeight - 3 * kMargin;
        entries_ = new ReadyList<Fl_Hold_Browser>(kMargin, top, kWidth - 2 * kMargin, listHeight);
        entries_->format_char('\x01');  // names are shown as they are, '@' too
        // The callback comes on every click, including one on the line already selected, so a
        // double click always reaches entry_clicked.
        entries_->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);
        entries_->callback([](Fl_Widget*, void* self) { static_cast<FileOpenDialog*>(self)->entry_clicked(); }, this);
        top += listHeight + kMargin;
        add_label(top, "File name:");
        name_ = new Fl_Input(fieldLeft, top, fieldWidth - kButtonWidth - kMargin, kRowHeight);
        name_->value(request.fileName.c_str());
        // Open is the default button, so Enter in the name box opens.
        new DialogButton(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kRowHeight, "Open", [this] { open(); }, true);
        top += kRowHeight + kMargin;
        add_label(top, "Files of type:");
        types_ = new Fl_Choice(fieldLeft, top, fieldWidth - kButtonWidth - kMargin, kRowHeight);
        for (const auto& filter : filters_) types_->add(menu_text(filter.description).c_str());
        if (!filters_.empty()) types_->value(0);
        types_->callback([](Fl_Widget*, void* self) { static_cast<FileOpenDialog*>(self)->type_chosen(); }, this);
        new DialogButton(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kRowHeight, "Cancel", [this] { cancel(); });
        // Escape and the title bar's close button cancel, and setting this gives the window its
        // close button.
        window_.on_close([this] { cancel(); });
        // With no filter the patterns stay empty, and every file is listed.
        if (!filters_.empty()) patterns_ = filters_.front().patterns;
        for (const auto& drive : machine_drives()) drives_->add(menu_text(drive).c_str());
        show_folder();
    }

    std::optional<std::string> run()
    {
        // The focus starts in the name box. The call returns once open or cancel hides the window.
        window_.run_modal(name_);
        return chosen_;
    }

private:
    static void add_label(int top, const char* text)
    {
        auto* label = new Fl_Box(kMargin, top, kLabelWidth, kRowHeight, text);
        label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    }

    // A menu item's text is a path of submenus; '/', '\\', '&' and '_' are escaped.
    static std::string menu_text(const std::string& text)
    {
        std::string escaped;
        for (char c : text) {
            if (c == '/' || c == '\\' || c == '&' || c == '_') escaped += '\\';
            escaped += c;
        }
        return escaped;
    }

    void show_folder()
    {
        folderLabel_->copy_label(folder_.c_str());
        entries_->clear();
        auto listed = list_folder(folder_);
        // The parent entry is offered only where parent_folder leads somewhere else, which is not
        // the case at a root.
        if (parent_folder(folder_) != folder_) entries_->add(kParentEntry);
        // A folder that cannot be listed shows at most the parent entry. Folders are always
        // listed, and only files are filtered.
        if (listed) {
            for (const auto& folder : listed->folders) entries_->add(("[" + folder + "]").c_str());
            for (const auto& file : listed->files) {
                if (matches_any(patterns_, file)) entries_->add(file.c_str());
            }
        }
        // The drive whose first two characters begin the folder is selected, for example "C:" for
        // "C:\data\".
        const std::string drive = folder_.substr(0, 3);
        for (int item = 0; item < drives_->size(); ++item) {
            const char* text = drives_->text(item);
            if (text != nullptr && drive.starts_with(std::string(text, 2))) drives_->value(item);
        }
    }

    void enter(const std::string& folder)
    {
        folder_ = folder_form(folder);
        show_folder();
    }

    // The entry's folder, or nullopt for a file.
    std::optional<std::string> folder_of_entry(const std::string& text) const
    {
        if (text == kParentEntry) return parent_folder(folder_);
        if (text.size() > 2 && text.front() == '[' && text.back() == ']')
            return join_path(folder_, text.substr(1, text.size() - 2));
        return std::nullopt;
    }

    void entry_clicked()
    {
        // The browser's lines count from 1, and 0 means nothing is selected.
        const int line = entries_->value();
        if (line <= 0) return;
        const std::string text = entries_->text(line);
        auto folder = folder_of_entry(text);
        // A single click on a file copies its name into the box, while a click on a folder leaves
        // the box alone.
        if (!folder) name_->value(text.c_str());
        if (!Fl::event_clicks()) return;
        // A double click opens a folder or chooses a file.
        Fl::event_clicks(0);
        if (folder) enter(*folder);
        else open();
    }

    void drive_chosen()
    {
        const char* text = drives_->text();
        // The item's first two characters name the drive, so "D:" enters "D:\".
        if (text != nullptr) enter(std::string(text, 2) + "\\");
    }

    void type_chosen()
    {
        const int chosen = types_->value();
        // The index is checked against the filters because the choice may have no item selected.
        if (chosen >= 0 && chosen < static_cast<int>(filters_.size())) patterns_ = filters_[chosen].patterns;
        show_folder();
    }

    void open()
    {
        std::string typed = name_->value();
        // With an empty box, Open enters the selected folder entry and otherwise does nothing.
        if (typed.empty()) {
            const int line = entries_->value();
            if (line <= 0) return;
            if (auto folder = folder_of_entry(entries_->text(line))) enter(*folder);
            return;
        }
        // A wildcard typed in the box filters the list instead.
        if (typed.find_first_of("*?") != std::string::npos) {
            // The typed wildcard, for example "*.log", replaces the chosen type's patterns until
            // another type is chosen.
            patterns_ = {typed};
            name_->value("");
            show_folder();
            return;
        }
        // A name is taken as it stands with a drive, from the drive's root after a
        // backslash, and from the current folder otherwise.
        std::string path = join_path(folder_, typed);
        if (machine::has_drive(typed)) path = typed;
        else if (typed.front() == '\\') path = folder_.substr(0, 2) + typed;
        if (is_folder(path)) {
            name_->value("");
            enter(path);
            return;
        }
        // The path is returned without checking whether a file exists there.
        chosen_ = path;
        window_.hide();
    }

    void cancel()
    {
        chosen_.reset();
        window_.hide();
    }

    // title_ is declared before window_ so that the title's text is built before the window takes
    // a pointer to it, and lasts as long as the window.
    std::string title_;
    std::vector<FileFilter> filters_;
    // These are the patterns in force, which are a filter's own or a wildcard typed in the box.
    std::vector<std::string> patterns_;
    // This is always kept in folder_form.
    std::string folder_;
    DialogWindow window_;
    // These widgets are made while window_ is the current group, so the window holds them.
    Fl_Choice* drives_ = nullptr;
    Fl_Box* folderLabel_ = nullptr;
    Fl_Hold_Browser* entries_ = nullptr;
    Fl_Input* name_ = nullptr;
    Fl_Choice* types_ = nullptr;
    std::optional<std::string> chosen_;
};

}  // namespace

std::optional<std::string> choose_file_to_open(const FileOpenRequest& request)
{
    std::optional<std::string> chosen;
    // The dialog is made, run and destroyed on the toolkit's thread. run waits for it to finish,
    // so writing to `chosen` by reference is done before it is returned.
    run([&] { chosen = FileOpenDialog(request).run(); });
    return chosen;
}

}  // namespace simhost::display
