// Nothing to run: this target only owns the precompiled test headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main() { return 0; }
