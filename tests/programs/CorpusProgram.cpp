// brimcast_corpus <folder>: writes the end-to-end corpus (a code file per
// shader and jobs.json) into the folder, for running brimcast over it from
// that folder: cd <folder> && brimcast jobs.json <output folder>.

#include <exception>
#include <iostream>

#include "support/Corpus/Corpus.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: brimcast_corpus <folder>\n";
        return 2;
    }
    try {
        TestSupport::Corpus::WriteCorpus(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "brimcast_corpus: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
