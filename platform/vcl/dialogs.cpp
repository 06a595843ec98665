/*
 * Turns a dialog's properties into a request, lets the current widget set run it, and on
 * acceptance copies the result back into the same properties. The next Execute therefore starts
 * from the last choice, while a cancelled one leaves the properties untouched. ShowMessage goes to
 * the widget set too and reads the title from Application, which must exist by then.
 */
#include "platform/vcl/dialogs.h"

#include <filesystem>
#include <system_error>

#include "platform/vcl/forms.h"
#include "platform/widgetset/widgetset.h"

namespace vcl {

namespace {
// "name|pattern|name|pattern...": the pairs, in order; an unpaired last part is dropped.
std::vector<ws::FileFilter> ParseFilter(const std::string& filter) {
    std::vector<ws::FileFilter> filters;
    if (filter.empty()) return filters;
    std::vector<std::string> parts;
    size_t start = 0;
    // For "Text|*.txt|All" the loop stores "Text" and "*.txt", and the push after it stores "All";
    // the pairing loop then makes one filter and stops, as 3 < 3 fails.
    for (size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(filter.substr(start, bar - start));
    parts.push_back(filter.substr(start));
    for (size_t i = 0; i + 1 < parts.size(); i += 2) filters.push_back({parts[i], parts[i + 1]});
    return filters;
}

std::string CurrentDir() {
    // The overload with an error code does not throw for a failed lookup; failure comes back as an
    // empty string, which Execute takes as nothing to restore.
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::current_path(error);
    return error ? std::string() : dir.string();
}
}  // namespace

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner), files_(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() {
    ws::FileDialogRequest request;
    request.kind = save_ ? ws::FileDialogKind::Save : ws::FileDialogKind::Open;
    request.title = title_;
    request.filters = ParseFilter(filter_);
    request.filterIndex = filterIndex_;
    request.defaultExt = defaultExt_;
    request.replacedExts = replacedExts_;
    request.initialDir = initialDir_;
    request.fileName = fileName_;
    request.allowMultiSelect = options_.Contains(ofAllowMultiSelect);
    request.overwritePrompt = options_.Contains(ofOverwritePrompt);
    request.fileMustExist = options_.Contains(ofFileMustExist);
    request.showReadOnly = !options_.Contains(ofHideReadOnly);
    request.readOnlyChecked = options_.Contains(ofReadOnly);
    request.sizable = options_.Contains(ofEnableSizing);

    std::string savedDir = options_.Contains(ofNoChangeDir) ? CurrentDir() : std::string();
    ws::FileDialogResult result = ws::CurrentWidgetSet().RunFileDialog(request);
    // This comes before the test for acceptance, so a cancelled dialog also gets the directory put
    // back.
    if (!savedDir.empty() && CurrentDir() != savedDir) {
        if (chdir(savedDir.c_str()) != 0) {
            // The directory has gone; nothing to restore to.
        }
    }
    if (!result.accepted) return false;

    files_->BeginUpdate();
    files_->Clear();
    for (const std::string& file : result.files) files_->Add(file);
    files_->EndUpdate();
    fileName_ = result.files.empty() ? std::string() : result.files.front();
    filterIndex_ = result.filterIndex;
    // The box's state is kept in the options, from which the next request's readOnlyChecked is
    // filled.
    if (result.readOnlyChecked)
        options_.Include(ofReadOnly);
    else
        options_.Exclude(ofReadOnly);
    return true;
}

bool TFolderDialog::Execute() {
    ws::FileDialogRequest request;
    request.kind = ws::FileDialogKind::Folder;
    request.title = title_;
    request.initialDir = !fileName_.empty() ? fileName_ : initialDir_;
    request.fileMustExist = true;
    request.sizable = true;
    ws::FileDialogResult result = ws::CurrentWidgetSet().RunFileDialog(request);
    // Acceptance without a path counts as a cancel, which also keeps front() off an empty list.
    if (!result.accepted || result.files.empty()) return false;
    fileName_ = result.files.front();
    return true;
}

void ShowMessage(const std::string& Msg) {
    ws::MessageBoxRequest box;
    box.title = Application->Title();
    box.text = Msg;
    box.icon = ws::MessageBoxIcon::None;
    box.buttons = {"OK"};
    ws::CurrentWidgetSet().ShowMessageBox(box);
}

}  // namespace vcl
