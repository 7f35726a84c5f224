#pragma once

#include "model/ILuSignatureBase.h"

#include <QByteArray>

#include <vector>

namespace lucor {

constexpr int EEPROM_ID_SIZE = 8;
constexpr int EEPROM_PAGE_SIZE = 32;

// 1-Wire family codes of the lighthead EEPROMs, by their page count.
constexpr int EEPROM_FAMILY_4_PAGES = 0x20;
constexpr int EEPROM_FAMILY_16_PAGES = 0x23;
constexpr int EEPROM_FAMILY_80_PAGES = 0x43;
constexpr int EEPROM_MAX_PAGES_COUNT = 80;

// The image of a lighthead's 1-Wire EEPROM: the 8-byte ROM ID (family code
// first) and the family's pages of 32 bytes, each ending in its CRC-8. A page
// is either complete or, until it has been set, empty.
class CEepromSignature final : public ILuSignatureBase
{
public:
    CEepromSignature();

    int GetFamily() override;
    std::vector<unsigned char> GetId() override;
    int GetPagesCount() override;
    std::vector<unsigned char> GetPage(int index) override;
    bool ArePagesFull() override;

    int GetFamily() const;
    int GetPagesCount() const;
    bool ArePagesFull() const;
    int GetIdSize() const { return m_id.size(); }
    int GetPagesSize() const { return EEPROM_PAGE_SIZE; }
    const QByteArray& GetIdQ() const { return m_id; }
    // Null when the index is outside the family's pages.
    const QByteArray* GetPageQ(int index) const;

    // Pages of a family code (0 for a family that is not known).
    static int PagesCountForFamily(int family);
    // 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, reflected, initial 0).
    static unsigned char CalcCRC(const QByteArray& bytes);

    void Clear();
    void Init(int family);
    void ResetPages();
    void SetId(const QByteArray& id);
    void SetPage(int index, const QByteArray& page);
    void UpdateCRC();
    void CopyFrom(ILuSignatureBase* other);

private:
    bool IsPageIndexValid(int index) const;

    QByteArray m_id;
    std::vector<QByteArray> m_pages;
};

} // namespace lucor
