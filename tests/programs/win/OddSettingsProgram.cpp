// A program that only carries resources, built with unusual operator settings.
int main() { return 0; }
