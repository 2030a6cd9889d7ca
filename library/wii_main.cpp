// Start-up of the game library.
int main() { return 0; }
