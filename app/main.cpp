#include "lib.h"

int main() { brisca::run(); }
