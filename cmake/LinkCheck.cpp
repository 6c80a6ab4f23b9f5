// The program of a library's link check: it never runs; linking it proves the library's declared
// dependencies hold every symbol its objects use.
int main()
{
    return 0;
}
