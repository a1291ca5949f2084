// vimblo-bitmap-reader: the bitmap reader process of the programs. It reads
// a request of bitmap files on standard input and writes each file's pixels,
// or the reason there are none, on standard output (platform/BitmapReader.h).
// The argument is the first file's name, for messages only. The programs
// start it; it is not run by hand.
#include <cstdlib>

#include "platform/BitmapReader.h"
#include "platform/ReaderProcess.h"

VIMBLO_READER_SANITIZER_LIMIT

int main() {
    std::_Exit(vimblo::RunBitmapReader(0, 1));
}
