// Linked with every object of one area (whole archive) and only that area's declared
// dependencies: the build of this program fails when an area needs more than it declares.
int main() { return 0; }
