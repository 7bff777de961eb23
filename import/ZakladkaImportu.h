/////////////////////////////////////////////////////////////////////////////
// Name:        import/ZakladkaImportu.h
// Purpose:     The import page: the card's files and the import of a range
/////////////////////////////////////////////////////////////////////////////
#pragma once

class ZakladkaImportu
{
public:
    virtual ~ZakladkaImportu() = default;

    void RefreshFileList();
    void SelectImportFile(int row);
    void StartImport();
};
