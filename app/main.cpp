// The program entry on Linux and other POSIX systems.
#include "app/run.h"
#include "support/posix/posix_platform.h"

int main(int argc, char** argv)
{
    rostrum::PosixPlatform platform{argc, argv};
    rostrum::run(platform);
}
