#pragma once
// The picture list and the view scale: the layer above the readers.
#include "core/MkBMP.h"
#include "platform/os/DirSearch.h"
#include "platform/pm/pm.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qel {

// One listed file.
struct TNameElement {
    std::string Folder; // as it was found, always ending in "/"
    os::TSearchRec SearchRecord;
    PictureKinds PictureKind = PictureKinds::Jpeg;

    std::string FullName() const { return Folder + SearchRecord.Name; }
};

// Percentages that ScaleUp and ScaleDown step through.
inline constexpr int32_t ScaleSteps[] = {33, 50, 75, 100, 200, 400};

class GraphDataClass : public BitmapViewClass {
  public:
    GraphDataClass() = default;

    bool SortNames = false;
    int32_t Recurse = 0; // 4-byte boolean
    int32_t CurrentIndex = 0;
    bool FitMode = true;
    bool SlideShowOn = false;
    bool FolderOfFile = false;
    int32_t ScalePercent = 100;
    std::vector<TNameElement> Names;

    // One command-line word or dropped name.
    void AddArgument(const std::string& text);
    // The words of one command line: as AddArgument for each, sorted once.
    void AddArguments(const std::vector<std::string>& words);
    // One file (the first match of a pattern) or one folder.
    void AddPath(const std::string& path);
    // Every entry of folder; subfolders too when Recurse is on.
    void ScanFolder(const std::string& folder);
    // Appends entry when its name carries a picture extension.
    void AddPictureFile(const std::string& folder, const os::TSearchRec& entry);

    void SelectFirst();
    void SelectLast();
    void SelectNext();
    void SelectPrevious();
    // Exact comparison: file systems here tell a.jpg from A.jpg.
    void SelectByName(const std::string& name);
    std::string CurrentName(); // "" (and CurrentIndex 0) for an empty list
    int32_t PictureCount() const { return int32_t(Names.size()); }
    PictureKinds CurrentKind() const; // std::out_of_range outside the list
    void ClearNames();

    // The current element's load with the tables as they are now;
    // std::out_of_range outside the list.
    LoadRequest CurrentRequest() const;
    // Decodes the current element by its kind into the shown buffer, then sets
    // the shown size from ScalePercent. Never throws: the readers end every
    // load as a result, and memory running out becomes a failed load.
    LoadResult LoadCurrent();
    // The same for a captured request into any buffer, from any thread (one
    // load at a time: the readers' state is the object's); touches nothing
    // else of the object.
    LoadResult LoadCurrent(PictureBuffer& into, const LoadRequest& request);
    // Shows spare (a finished load) and keeps the previous picture in it: O(1).
    // The shown size follows ScalePercent.
    void SwapPicture(PictureBuffer& spare);

    // The shown buffer's shown size from ScalePercent (after a load into it).
    void SetShownSize();
    void ScaleUp();
    void ScaleDown();
    void FitToRect(const RECTL& rect); // a picture of size 0 keeps the scale
    RECTL ScaledRect() const;

  private:
    // Folders that option "q" brought in since the list was last cleared.
    std::set<std::string> FoldersBroughtIn;
    bool Deferred = false;               // inside AddArguments: sort and select at the end
    std::optional<std::string> Selected; // the name the last "q" word selects
    void ScanTree(const std::string& folder, std::set<os::FileId>& visited);
    LoadResult ReadInto(PictureBuffer& into, const LoadRequest& request);
    static void ShowColours(PictureBuffer& into, const LoadRequest& request);
    void SortByFullName();
};

} // namespace qel
