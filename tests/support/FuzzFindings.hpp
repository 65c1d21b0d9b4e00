#pragma once

#include "support/FuzzTargets.hpp"

namespace quorla::test {

// Runs the empty input and every kept input of these targets (tests/fixtures/fuzz/<target>/): inputs
// that once crashed a decoder, or that the fuzzer found worth keeping. Each must be refused or decoded.
void expectKeptInputsHandled(const std::vector<FuzzTarget>& targets);

} // namespace quorla::test
