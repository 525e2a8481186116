// Between HoldConsoleEvents and ReleaseConsoleEvents, a Ctrl+C handler that the console starts
// waits (Windows): what the program does meanwhile, such as making a temporary file and watching
// its name, is whole when the handler runs. The calls nest on one thread.
#pragma once

void HoldConsoleEvents();
void ReleaseConsoleEvents();
