#pragma once
// A temporary folder tree for tests, removed with everything in it at the end.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace qel::test {

class TempTree {
  public:
    // Below `parent`, by default the temporary folder.
    explicit TempTree(
        const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string tmpl = (parent / "qel-XXXXXX").string();
        Root = ::mkdtemp(tmpl.data());
    }
    ~TempTree() {
        std::error_code ec;
        std::filesystem::permissions(Root, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(Root, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // Creates the file (and its folders) with the given content; returns its full name.
    std::string File(const std::string& rel, const std::string& content = "x") const {
        const std::filesystem::path p = Path(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    std::string Folder(const std::string& rel) const {
        std::filesystem::create_directories(Path(rel));
        return Path(rel);
    }
    std::string Link(const std::string& rel, const std::string& target) const {
        std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
        std::filesystem::create_symlink(target, Path(rel));
        return Path(rel);
    }
    std::string Path(const std::string& rel) const { return rel.empty() ? Root : Root + "/" + rel; }

    std::string Root;
};

// Runs in the given folder for the lifetime of the object.
class InFolder {
  public:
    explicit InFolder(const std::string& folder) : Saved(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(Saved); }

  private:
    std::filesystem::path Saved;
};

} // namespace qel::test
