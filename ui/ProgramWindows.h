#pragma once

#include "SecretStore.h"

#include <memory>

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;

// The program's seven windows, created once in the program's order (the main window first, so
// its workers run before any other window exists) and known by their globals Form1 ... Form7
// while this object lives. The program, its tests and its tools all create them through here.
class ProgramWindows {
public:
    // `secretStore` is where the credentials dialog remembers the password; the platform's
    // store when null.
    explicit ProgramWindows(std::unique_ptr<SecretStore> secretStore = nullptr);
    // Ends the main window's workers, then destroys the windows in the reverse order.
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TForm1& mainWindow() { return *m_form1; }

private:
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<TForm4> m_form4;
    std::unique_ptr<TForm5> m_form5;
    std::unique_ptr<TForm6> m_form6;
    std::unique_ptr<TForm7> m_form7;
};
