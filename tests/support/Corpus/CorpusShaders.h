#pragma once
// The corpus's own shaders (CorpusShaders.cpp); Corpus() adds the rows of the
// execution-case tables after them.

#include <vector>

#include "support/Corpus/Corpus.h"

namespace TestSupport::Corpus {

std::vector<CorpusEntry> HandWrittenShaders();

} // namespace TestSupport::Corpus
