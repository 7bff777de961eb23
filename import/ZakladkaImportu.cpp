/////////////////////////////////////////////////////////////////////////////
// Name:        import/ZakladkaImportu.cpp
// Purpose:     The import page: the card's files and the import of a range
/////////////////////////////////////////////////////////////////////////////

#include "import/ZakladkaImportu.h"

void ZakladkaImportu::RefreshFileList() {}
void ZakladkaImportu::SelectImportFile(int /*row*/) {}
void ZakladkaImportu::StartImport() {}
