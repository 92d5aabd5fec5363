// The program entry on Windows.
#include "app/run.h"
#include "support/windows/platform.h"

int main()
{
    static rostrum::WindowsPlatform platform;
    rostrum::run(platform);
}
