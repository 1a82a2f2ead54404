// The program block of Tarn Device Browser.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    MessageBoxA(nullptr, "The main window is not built yet.", "Tarn Device Browser", MB_OK | MB_ICONINFORMATION);
    return 0;
}
