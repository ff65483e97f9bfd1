#pragma once
// How a load ended: the pane shows the picture, the picture with a one-line
// message, or the file name with the reason instead of a picture.
#include <stdexcept>
#include <string>

namespace qel {

enum class LoadStatus { Done, Partial, Failed };

struct LoadResult {
    LoadStatus Status = LoadStatus::Done;
    std::string Reason; // empty when Done

    static LoadResult Done() { return {}; }
    static LoadResult Partial(std::string why) { return {LoadStatus::Partial, std::move(why)}; }
    static LoadResult Failed(std::string why) { return {LoadStatus::Failed, std::move(why)}; }
    bool IsDone() const { return Status == LoadStatus::Done; }
    bool IsFailed() const { return Status == LoadStatus::Failed; }
};

// A picture whose bitmap the buffer cannot or must not hold (size limit,
// overflow, out of memory). LoadCurrent turns it into a failed load.
struct PictureTooLarge : std::runtime_error {
    PictureTooLarge() : std::runtime_error("too large") {}
};

} // namespace qel
