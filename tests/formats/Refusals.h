/*
 * Runs a table of load requests through a reader and checks that each fails with a non-empty
 * reason on one line, matching the exact text where a row gives one. The checks are EXPECTs, so
 * one wrong row doesn't hide the rest.
 */
#pragma once
// Loads a reader must refuse: each fails with a reason of one line.
#include "core/LoadRequest.h"
#include "core/LoadResult.h"
#include "core/PictureBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qel::test {

struct Refusal {
    const char* What;
    LoadRequest Request;
    std::string Reason; // "": any
};

inline void
ExpectRefusals(const std::function<LoadResult(PictureBuffer&, const LoadRequest&)>& load,
               PictureBuffer& buffer, const std::vector<Refusal>& refusals) {
    for (const Refusal& c : refusals) {
        const LoadResult r = load(buffer, c.Request);
        EXPECT_TRUE(r.IsFailed()) << c.What;
        EXPECT_FALSE(r.Reason.empty()) << c.What;
        EXPECT_EQ(r.Reason.find('\n'), std::string::npos) << c.What;
        if (!c.Reason.empty()) {
            EXPECT_EQ(r.Reason, c.Reason) << c.What;
        }
    }
}

} // namespace qel::test
