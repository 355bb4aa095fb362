// kola: analysis of soil hydraulic properties.
int main() { return 0; }
