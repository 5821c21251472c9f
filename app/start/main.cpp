/*
 * Entry point: hands the arguments to runScriptMaker and returns its result.
 */
#include "app/start/start_up.h"

int main(int argc, char** argv) { return app::runScriptMaker(argc, argv); }
