// tallyra: the reference host of the module libraries.
#include "app/Commands.h"

int main(int argc, char** argv) {
    return host::Main(argc, argv);
}
