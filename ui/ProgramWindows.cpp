/*
 * Sets up and tears down the application's windows: a global is filled as soon as its window
 * exists, because the following steps already go through Form1 and Form2.
 */
#include "ProgramWindows.h"

#include "SecretStore.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"
#include "net/Endpoints.h"

ProgramWindows::ProgramWindows(std::unique_ptr<SecretStore> secretStore) {
    m_form1 = std::make_unique<TForm1>();
    Form1 = m_form1.get();
    m_form2 = std::make_unique<TForm2>(Form1);
    Form2 = m_form2.get();
    Form2->setServiceUrl(Form1->endpoints().serviceUrl);
    if (secretStore)
        Form2->setSecretStore(std::move(secretStore));
    m_form3 = std::make_unique<TForm3>(Form1);
    Form3 = m_form3.get();
    m_form4 = std::make_unique<TForm4>(Form1);
    Form4 = m_form4.get();
    m_form5 = std::make_unique<TForm5>(Form1);
    Form5 = m_form5.get();
    // The subscription offer is centred on the desktop, not on the main window.
    m_form6 = std::make_unique<TForm6>();
    Form6 = m_form6.get();
    m_form7 = std::make_unique<TForm7>(Form1);
    Form7 = m_form7.get();
}

ProgramWindows::~ProgramWindows() {
    // Worker passes reach Form4 and the main window's table, so closing has to begin while every
    // window still exists.
    m_form1->shutdownWorkers();
    // Nulling the global before freeing its window keeps null checks, such as the one on Form4 in
    // clockPass(), from passing on a dangling pointer.
    Form7 = nullptr;
    m_form7.reset();
    Form6 = nullptr;
    m_form6.reset();
    Form5 = nullptr;
    m_form5.reset();
    Form4 = nullptr;
    m_form4.reset();
    Form3 = nullptr;
    m_form3.reset();
    Form2 = nullptr;
    m_form2.reset();
    Form1 = nullptr;
    m_form1.reset();
}
