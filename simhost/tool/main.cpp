// Replaced by the tool's command dispatcher.
#include <cstdio>
int main()
{
    std::fputs("simhost: no commands yet\n", stderr);
    return 1;
}
