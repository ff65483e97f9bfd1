// Picture list, load dispatch and view scaling.
#include "core/GraphData.h"

#include "core/ColourProfile.h"
#include "core/Formats.h"
#include "core/ShownSize.h"
#include "platform/os/File.h"
#include "platform/os/Names.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

namespace qel {

// A name with a ".." part names what the system opens for it: the folder part
// is resolved as the kernel resolves it, through links, not by its text (the
// lexical full name would drop a link's own "..").
static std::string ResolveDotDot(const std::string& name) {
    const std::filesystem::path path(name);
    bool dotDot = false;
    for (const std::filesystem::path& part : path)
        dotDot |= part == "..";
    if (!dotDot) return name;
    std::error_code ec;
    if (path.filename() == "..") {
        const std::filesystem::path folder = std::filesystem::canonical(path, ec);
        return ec ? name : folder.string();
    }
    const std::filesystem::path folder = std::filesystem::canonical(path.parent_path(), ec);
    return ec ? name : (folder / path.filename()).string();
}

void GraphDataClass::AddArguments(const std::vector<std::string>& words) {
    // Sorting once at the end gives the order of sorting after each word, and
    // the last word's selection is the one that stands: the list no longer
    // changes after it. Each step stays linear in the list.
    Deferred = true;
    Selected.reset();
    for (const std::string& word : words)
        AddArgument(word);
    Deferred = false;
    if (SortNames) SortByFullName();
    if (Selected) SelectByName(*Selected);
    Selected.reset();
}

void GraphDataClass::AddArgument(const std::string& text) {
    std::string name = ResolveDotDot(text);
    // "/" alone names the root folder and keeps its separator.
    if (name.size() > 1 && name.back() == '/') name.pop_back();
    if (!FolderOfFile) {
        AddPath(name);
        return;
    }
    const std::string full = os::FullName(name);
    if (!os::FileExists(full)) return;
    const size_t sep = os::FindLastSeparator(full, os::SystemLeadBytes());
    // A folder comes in once, however many of its pictures are named.
    const std::string folder = sep == 0 ? "/" : full.substr(0, sep);
    if (FoldersBroughtIn.insert(folder).second) AddPath(folder);
    if (Deferred)
        Selected = full;
    else
        SelectByName(full);
}

void GraphDataClass::AddPath(const std::string& path) {
    os::DirSearch search;
    os::TSearchRec exact;
    // "*" and "?" are ordinary name bytes here: a name that exists as it stands
    // is that entry, and only otherwise a pattern.
    const bool literal =
        path.find_first_of("*?") != std::string::npos && os::QueryEntry(path, exact);
    if (literal || search.First(path, os::FILE_ANY)) {
        const os::TSearchRec& entry = literal ? exact : search.Entry();
        if (entry.Attr & os::FILE_DIRECTORY) {
            ScanFolder(path);
        } else {
            const std::string full = os::FullName(path);
            const size_t sep = os::FindLastSeparator(full, os::SystemLeadBytes());
            // Only the first entry counts: a pattern adds at most one file.
            AddPictureFile(full.substr(0, sep), entry);
        }
    }
    if (SortNames && !Deferred) SortByFullName();
}

void GraphDataClass::ClearNames() {
    Names.clear();
    FoldersBroughtIn.clear();
}

void GraphDataClass::SortByFullName() {
    // Each full name is built once, not once per comparison.
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(Names.size());
    for (size_t i = 0; i < Names.size(); ++i)
        keys.emplace_back(Names[i].FullName(), i);
    // std::string compares bytes as unsigned; a prefix sorts first.
    std::sort(keys.begin(), keys.end());
    std::vector<TNameElement> sorted;
    sorted.reserve(Names.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(Names[key.second]));
    Names = std::move(sorted);
}

void GraphDataClass::ScanFolder(const std::string& folder) {
    std::set<os::FileId> visited;
    ScanTree(folder, visited);
}

void GraphDataClass::ScanTree(const std::string& folder, std::set<os::FileId>& visited) {
    // A folder reached again through a link is scanned once: no endless loop.
    os::TSearchRec self;
    if (os::QueryEntry(folder, self) && !visited.insert(self.Id).second) return;
    os::DirSearch search;
    for (bool more = search.First(os::JoinPath(folder, "*"), os::FILE_ANY); more;
         more = search.Next()) {
        const os::TSearchRec& entry = search.Entry();
        if (entry.Name == "." || entry.Name == "..") continue;
        if (entry.Attr & os::FILE_DIRECTORY) {
            if (Recurse) ScanTree(os::JoinPath(folder, entry.Name), visited);
        } else {
            AddPictureFile(folder, entry);
        }
    }
}

void GraphDataClass::AddPictureFile(const std::string& folder, const os::TSearchRec& entry) {
    const PictureFormat* format = FormatForName(os::UpperCase(entry.Name));
    if (format) Names.push_back({os::JoinPath(folder, ""), entry, format->Kind});
}

void GraphDataClass::SelectFirst() {
    CurrentIndex = 0;
    FileName = Names.empty() ? std::string() : Names[0].FullName();
}

void GraphDataClass::SelectLast() {
    CurrentIndex = std::max(PictureCount() - 1, 0);
    FileName = CurrentName();
}

void GraphDataClass::SelectNext() {
    if (++CurrentIndex >= PictureCount()) CurrentIndex = 0;
    FileName = CurrentName();
}

void GraphDataClass::SelectPrevious() {
    if (--CurrentIndex < 0) CurrentIndex = std::max(PictureCount() - 1, 0);
    FileName = CurrentName();
}

void GraphDataClass::SelectByName(const std::string& name) {
    CurrentIndex = 0;
    for (size_t i = 0; i < Names.size(); ++i) {
        const TNameElement& e = Names[i];
        // Compared in its two parts: no full name is built for the misses.
        const size_t folder = e.Folder.size();
        if (name.size() == folder + e.SearchRecord.Name.size() &&
            name.compare(0, folder, e.Folder) == 0 &&
            name.compare(folder, std::string::npos, e.SearchRecord.Name) == 0) {
            CurrentIndex = int32_t(i);
            FileName = Names[i].FullName();
            return;
        }
    }
    FileName = CurrentName();
}

std::string GraphDataClass::CurrentName() {
    if (Names.empty()) {
        CurrentIndex = 0;
        return {};
    }
    return Names.at(size_t(CurrentIndex)).FullName();
}

PictureKinds GraphDataClass::CurrentKind() const {
    if (CurrentIndex < 0) throw std::out_of_range("list index out of bounds");
    return Names.at(size_t(CurrentIndex)).PictureKind;
}

LoadRequest GraphDataClass::CurrentRequest() const {
    return Request(FileName, CurrentKind());
}

LoadResult GraphDataClass::LoadCurrent() {
    LoadResult result = LoadResult::Failed("no picture selected");
    if (CurrentIndex >= 0 && CurrentIndex < PictureCount())
        result = LoadCurrent(Picture, CurrentRequest());
    SetShownSize();
    return result;
}

void GraphDataClass::SwapPicture(PictureBuffer& spare) {
    Picture.Swap(spare);
    SetShownSize();
}

LoadResult GraphDataClass::LoadCurrent(PictureBuffer& into, const LoadRequest& request) {
    // A load that fails before sizing the block leaves the sizes it held, and
    // so the scale a fit gives: a first look keeps standing for its whole picture.
    const uint64_t before = into.Stamp();
    const int32_t fullWidth = into.FullWidth, fullHeight = into.FullHeight;
    into.FullWidth = into.FullHeight = 0; // only a first look sets them
    into.Colour.Clear();
    LoadResult result = ReadInto(into, request);
    if (result.IsFailed() && into.Stamp() == before) {
        into.FullWidth = fullWidth;
        into.FullHeight = fullHeight;
    }
    if (!result.IsFailed() && request.Display) ShowColours(into, request);
    return result;
}

// After the decode and its gamma, on the loading thread: every look at a
// picture (decoded ahead, a first look) is converted once, where it is made.
void GraphDataClass::ShowColours(PictureBuffer& into, const LoadRequest& request) {
    std::string why = into.Colour.Dropped;
    if (why.empty()) {
        try {
            why = ManageColours(into, into.Colour, *request.Display);
        } catch (const std::bad_alloc&) {
            why = "no memory to convert the colours";
        }
    }
    if (why.empty()) return;
    const std::string line = request.FileName + ": " + why + "; shown without it\n";
    if (request.Messages) {
        request.Messages->append(line);
    } else {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
}

// The format a file's first bytes plainly name when they are not the
// signature of the format its name gives (a WebP saved as .jpg); otherwise the
// named one, which then reports whatever is wrong with the file.
static const PictureFormat* FormatToRead(const PictureFormat& named, const std::string& fileName) {
    uint8_t head[SignatureBytes];
    size_t got = 0;
    try {
        os::BinaryFile file(fileName);
        got = file.ReadSome(head, sizeof head);
    } catch (const std::exception&) {
        return &named; // the reader's own open says why
    }
    if (named.Looks(head, got)) return &named;
    const PictureFormat* content = FormatForContent(head, got);
    return content ? content : &named;
}

LoadResult GraphDataClass::ReadInto(PictureBuffer& into, const LoadRequest& request) {
    try {
        const PictureFormat* named = FormatOf(request.Kind);
        if (!named) return LoadResult::Failed("unknown picture kind");
        const PictureFormat& format = *FormatToRead(*named, request.FileName);
        LoadRequest other;
        const LoadRequest* in = &request;
        if (&format != named) {
            other = request;
            other.Kind = format.Kind;
            in = &other;
        }
        return format.Load ? format.Load(into, *in) : (this->*format.Viewer)(into, *in);
    } catch (const PictureTooLarge& e) {
        return LoadResult::Failed(e.what());
    } catch (const std::bad_alloc&) { // the readers' own working memory
        return LoadResult::Failed(PictureTooLarge().what());
    }
}

// Sizes from the picture use its absolute height: a top-down bitmap keeps a
// negative height in the buffer but shows upright at its real size. A first
// look stands for the whole picture and is scaled by its size.
static int64_t WholeWidth(const PictureBuffer& b) {
    return b.FullWidth ? b.FullWidth : b.PictureWidth();
}

static int64_t AbsHeight(const PictureBuffer& b) {
    return b.FullHeight ? b.FullHeight : std::llabs(int64_t(b.PictureHeight()));
}

void GraphDataClass::SetShownSize() {
    Picture.SetShownSize(ScaledSize(WholeWidth(Picture), ScalePercent),
                         ScaledSize(AbsHeight(Picture), ScalePercent));
}

// From a scale between the steps (a fit) the next step in the direction
// asked; beyond the end of the table the scale stays, so that Scale Up never
// reduces and Scale Down never enlarges.
void GraphDataClass::ScaleUp() {
    for (int32_t s : ScaleSteps)
        if (s > ScalePercent) {
            ScalePercent = s;
            break;
        }
    SetShownSize();
}

void GraphDataClass::ScaleDown() {
    for (size_t i = std::size(ScaleSteps); i-- > 0;)
        if (ScaleSteps[i] < ScalePercent) {
            ScalePercent = ScaleSteps[i];
            break;
        }
    SetShownSize();
}

void GraphDataClass::FitToRect(const RECTL& rect) {
    const int64_t width = WholeWidth(Picture), height = AbsHeight(Picture);
    if (width <= 0 || height == 0) return; // nothing decoded: keep the scale
    ScalePercent = FitPercent(width, height, int64_t(rect.xRight) - rect.xLeft,
                              int64_t(rect.yTop) - rect.yBottom);
    SetShownSize();
}

RECTL GraphDataClass::ScaledRect() const {
    return {0, 0, ScaledSize(WholeWidth(Picture), ScalePercent),
            ScaledSize(AbsHeight(Picture), ScalePercent)};
}

} // namespace qel
