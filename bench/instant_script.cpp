// Stands in for powershell.exe when the benchmark measures Apply without
// PowerShell's own start-up: ends at once with exit code 0.
int main() { return 0; }
