/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/MessagesTest.cpp
// Purpose:     The message catalogue: code to caption, icon and text
/////////////////////////////////////////////////////////////////////////////

#include <gtest/gtest.h>
#include <wx/defs.h>

#include "app/ProceduryOgolne.h"

namespace
{
// Each row's style must equal wxOK combined with its icon, so for code 4 that is wxOK |
// wxICON_ERROR; an entry with another button set fails here even when its icon is right.
TEST(MessageCatalogue, CodesToCaptionIconAndText)
{
    struct Row
    {
        unsigned code;
        const char* caption;
        long icon;
        const char* text;
    };
    // Codes 0 to 4, 8, 9 and 11 have entries; the gaps at 5 to 7 and 10 are checked as empty by
    // the next test.
    const Row rows[] = {
        {0, "BŁĄD!", wxICON_ERROR,
         "Połączenie z urządzeniem nie zostało ustanowione.\nProszę sprawdzić urządzenie kabel ponownie je "
         "podłączyć\ni jeszcze raz wybrać zakładkę Pomiary Rozszerzone."},
        {1, "INFORMACJA", wxICON_INFORMATION,
         "Urządzenie pracuje w trybie TRM4810.\nPowinno zostać skonfigurowane do pracy \nw Trybie Rozszerzonym i "
         "ponownie włączone."},
        {2, "INFORMACJA", wxICON_INFORMATION,
         "Trwa rejestracja termometrów, po jej zakończeniu\nmożna ponownie wybrać zakładkę Pomiary Rozszerzone."},
        {3, "INFORMACJA", wxICON_INFORMATION, "Ustawienia zostały zmienione"},
        {4, "BŁĄD!", wxICON_ERROR, "Błędny parametr"},
        {8, "BŁĄD!", wxICON_ERROR, "Urządzenie nie odpowiada,\nnależy sprawdzić podłączenie."},
        {9, "INFORMACJA", wxICON_INFORMATION,
         "Funkcje na tej zakładce staną się aktywne\npo nawiązaniu połączenia z płytką rejestratora.\nW tym celu "
         "należy otworzyć zakładkę Tryb Rozszerzony"},
        {11, "BŁĄD!", wxICON_ERROR, "Urządzenie nie przyjęło nowego ustawienia,\npozostaje poprzednie."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code);
        // ASSERT_NE ends this row at a missing entry, so the caption and text checks never read
        // through a null pointer; SCOPED_TRACE puts the code in any failure.
        const MessageEntry* entry = FindMessage(row.code);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->caption, row.caption);
        EXPECT_STREQ(entry->text, row.text);
        EXPECT_EQ(entry->style, wxOK | row.icon);
    }
}

TEST(MessageCatalogue, CodesWithoutEntry)
{
    // 255 and the largest unsigned value lie past every entry, and FindMessage must give null for
    // them as for the gaps between entries.
    for (unsigned code : {5u, 6u, 7u, 10u, 255u, 0xFFFFFFFFu})
        EXPECT_EQ(FindMessage(code), nullptr) << code;
}
} // namespace
