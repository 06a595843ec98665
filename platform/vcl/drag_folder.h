// Our own addition: the private folder that holds the files dragged out of the program's windows
// (the board's icons, the images window's images).
//
// A file manager copies a dropped file when it likes, often after the drag has ended, so the file
// of a drag that was taken stays until the next drag starts or the program ends; the file of a
// cancelled drag goes at once. The folder, "morvane-drag-" and six random characters, is made at
// the first drag, mode 0700, in the user's runtime folder (XDG_RUNTIME_DIR) when that is a folder
// of the user's own that nobody else may enter, else in TMPDIR or /tmp; it goes with the program.
// A program that was killed leaves at most its folder; the next program that drags removes the
// folders whose program has ended (each running program holds a lock on its own folder).
#pragma once
#include <cstdint>
#include <string>

namespace vcl {

class TDragFolder {
public:
    TDragFolder() = default;
    // Removes the folder with everything in it.
    ~TDragFolder();
    TDragFolder(const TDragFolder&) = delete;
    TDragFolder& operator=(const TDragFolder&) = delete;

    // The path of a file named Name in the folder, which is made now if there is none yet (the
    // folders of ended programs are removed then). Raises rtl::EInOutError with the system's
    // error when no folder can be made.
    std::string PathFor(const std::string& Name);
    // Removes every file in the folder; the folder stays.
    void RemoveFiles();
    // The folder's path; empty until it is made.
    const std::string& Path() const { return path_; }

    // Where the folders go: the runtime folder when it is fit, else TMPDIR (absolute) or /tmp.
    static std::string Parent();
    // Removes the drag folders in `parent` of this user's programs that have ended.
    static void RemoveStaleFolders(const std::string& parent);

private:
    int fd_ = -1;  // the folder, locked while this program runs
    std::string path_;
};

// The name of the dragged file of icon Index of the file at Path: the file's name without its
// extension, "-", the index (counted from 0, as the command line counts) and Extension (what
// follows the index: ".ico", or "-48x48.png" for one image of the icon), within the 255 bytes a
// name may have (the first part cut short, never inside a UTF-8 character).
std::string DraggedFileName(const std::string& Path, int32_t Index, const std::string& Extension);

}  // namespace vcl
