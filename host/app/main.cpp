#include <cstdio>
int main() {
    std::puts("tallyra");
    return 0;
}
