// qel: a picture viewer.
#include "app/Run.h"

#include <iostream>

int main(int argc, char** argv) {
    return qel::RunQel(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
