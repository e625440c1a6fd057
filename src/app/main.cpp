/*
 * Hands the command line to CReaderApp and returns its exit code.
 */
#include "app/ReaderApp.h"

int main(int argc, char** argv) { return CReaderApp().Run(argc, argv); }
