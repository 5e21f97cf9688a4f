// What the test main needs to know of the seeds handed out.
#pragma once

namespace kelva::testing::detail {

// Whether TestSeed was called since the last call of this; *seed gets
// the seed if so.
bool TakeSeedUse(unsigned* seed);

}  // namespace kelva::testing::detail
