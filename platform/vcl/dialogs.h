// The common Open and Save dialogs, and ShowMessage.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"

namespace vcl {

enum class TOpenOption {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
    ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
    ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
    ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing
};
using enum TOpenOption;
using TOpenOptions = TSet<TOpenOption>;

// The Open dialog. Filter is "description|pattern|description|pattern..."; FilterIndex counts
// from 1. Execute runs the dialog through the widget set: true when the user accepted, with
// Files holding the chosen paths in the dialog's order, FileName the first of them, FilterIndex
// the entry in use, and ofReadOnly the state of the read-only box. With ofNoChangeDir the
// process's current directory is restored afterwards.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner);
    ~TOpenDialog() override;

    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& Value) { filter_ = Value; }
    int32_t FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int32_t Value) { filterIndex_ = Value; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& Value) { title_ = Value; }
    const std::string& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const std::string& Value) { defaultExt_ = Value; }
    // Our own addition: with these extensions (without the dot) a Save dialog's name always ends
    // in DefaultExt, one of them at its end replaced (ws::SavedFileName).
    const std::vector<std::string>& ReplacedExts() const { return replacedExts_; }
    void SetReplacedExts(const std::vector<std::string>& Value) { replacedExts_ = Value; }
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& Value) { initialDir_ = Value; }
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& Value) { fileName_ = Value; }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions Value) { options_ = Value; }
    TStrings* Files() const { return files_.get(); }

    virtual bool Execute();

protected:
    bool save_ = false;

private:
    std::string filter_;
    int32_t filterIndex_ = 1;
    std::string title_;
    std::string defaultExt_;
    std::vector<std::string> replacedExts_;
    std::string initialDir_;
    std::string fileName_;
    TOpenOptions options_{ofHideReadOnly, ofEnableSizing};
    std::unique_ptr<TStringList> files_;
};

// The Save dialog; with ofOverwritePrompt it asks before accepting an existing file.
class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) { save_ = true; }
};

// Our own addition: a dialog that chooses one existing folder (folders only, no filters).
// Execute runs it through the widget set: true when the user accepted, with FileName the chosen
// folder's full path. InitialDir, when set, is where it opens; after a choice it opens at the
// folder chosen last.
class TFolderDialog : public TComponent {
public:
    explicit TFolderDialog(TComponent* AOwner) : TComponent(AOwner) {}

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& Value) { title_ = Value; }
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& Value) { initialDir_ = Value; }
    const std::string& FileName() const { return fileName_; }

    virtual bool Execute();

private:
    std::string title_;
    std::string initialDir_;
    std::string fileName_;
};

// A modal box with the application's title, no icon and one "OK" button.
void ShowMessage(const std::string& Msg);

}  // namespace vcl
