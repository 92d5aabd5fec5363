// topten on Linux.
#include "topten/run.h"

int main(int argc, char** argv)
{
    return topten::run(argc, argv);
}
