/*
 * Keeps the EEPROM image as an ID byte array and a list of page byte arrays, with the page count
 * taken from the family code in the ID's first byte. Init or SetId fix the family and size the
 * page list, and SetPage fills only complete 32-byte pages at valid indices, so ArePagesFull
 * becomes true once every page of the family is complete. UpdateCRC then writes each page's CRC-8
 * into its last byte. The non-const interface methods forward to const overloads and convert bytes
 * to std::vector for hosts.
 */
#include "model/CEepromSignature.h"

namespace lucor {

namespace {

std::vector<unsigned char> ToVector(const QByteArray& bytes)
{
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

QByteArray ToByteArray(const std::vector<unsigned char>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

} // namespace

CEepromSignature::CEepromSignature() : m_id(EEPROM_ID_SIZE, '\0')
{
}

int CEepromSignature::GetFamily()
{
    // The cast selects the const overload; without it the call would resolve to this method and
    // recurse.
    return static_cast<const CEepromSignature*>(this)->GetFamily();
}

std::vector<unsigned char> CEepromSignature::GetId()
{
    return ToVector(m_id);
}

int CEepromSignature::GetPagesCount()
{
    return static_cast<const CEepromSignature*>(this)->GetPagesCount();
}

std::vector<unsigned char> CEepromSignature::GetPage(int index)
{
    const QByteArray* page = GetPageQ(index);
    // An index outside the family's pages yields an empty vector instead of failing.
    return page ? ToVector(*page) : std::vector<unsigned char>();
}

bool CEepromSignature::ArePagesFull()
{
    return static_cast<const CEepromSignature*>(this)->ArePagesFull();
}

// The family byte is signed, so codes from 0x80 up come out negative.
int CEepromSignature::GetFamily() const
{
    return static_cast<signed char>(m_id.at(0));
}

int CEepromSignature::GetPagesCount() const
{
    return PagesCountForFamily(GetFamily());
}

bool CEepromSignature::ArePagesFull() const
{
    const int count = GetPagesCount();
    // An unknown family has 0 pages and so never counts as full.
    if (count <= 0)
        return false;
    for (int i = 0; i < count; ++i) {
        // Pages emptied by SetId have size 0 and fail here until SetPage fills them.
        if (m_pages[i].size() != EEPROM_PAGE_SIZE)
            return false;
    }
    return true;
}

const QByteArray* CEepromSignature::GetPageQ(int index) const
{
    return IsPageIndexValid(index) ? &m_pages[index] : nullptr;
}

int CEepromSignature::PagesCountForFamily(int family)
{
    // For example family 0x23 gives 16 pages, and any code not listed gives 0.
    switch (family) {
    case EEPROM_FAMILY_4_PAGES:
        return 4;
    case EEPROM_FAMILY_16_PAGES:
        return 16;
    case EEPROM_FAMILY_80_PAGES:
        return EEPROM_MAX_PAGES_COUNT;
    default:
        return 0;
    }
}

unsigned char CEepromSignature::CalcCRC(const QByteArray& bytes)
{
    unsigned char crc = 0;
    for (char byte : bytes) {
        // Bitwise form: the byte is XORed in, then eight right shifts each fold in 0x8C when the
        // low bit was 1. The single byte 0x01 traces to 0x5E; empty input gives 0.
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<unsigned char>((crc >> 1) ^ 0x8C) : static_cast<unsigned char>(crc >> 1);
    }
    return crc;
}

void CEepromSignature::Clear()
{
    // Zeroing the family byte makes the page count 0.
    m_id.fill('\0');
    m_pages.clear();
}

void CEepromSignature::Init(int family)
{
    Clear();
    // An unknown family leaves the signature cleared with no pages.
    if (PagesCountForFamily(family) > 0) {
        m_id[0] = static_cast<char>(family);
        ResetPages();
    }
}

void CEepromSignature::ResetPages()
{
    // Keeps only the family byte; the pages become zero-filled and full-size, so ArePagesFull is
    // true right afterwards.
    const char family = m_id.at(0);
    m_id.fill('\0');
    m_id[0] = family;
    m_pages.assign(GetPagesCount(), QByteArray(EEPROM_PAGE_SIZE, '\0'));
}

// A new ID empties the pages, so the image counts as full only once every page
// of the new family has arrived again.
void CEepromSignature::SetId(const QByteArray& id)
{
    // An ID of the wrong length keeps the old family and blanks everything else.
    if (id.size() != EEPROM_ID_SIZE) {
        ResetPages();
        return;
    }
    m_id = id;
    const int count = GetPagesCount();
    // A known family gets empty pages awaiting SetPage; an unknown one gets none.
    if (count > 0)
        m_pages.assign(count, QByteArray());
    else
        ResetPages();
}

void CEepromSignature::SetPage(int index, const QByteArray& page)
{
    // A page of the wrong size or index is ignored without notice.
    if (page.size() == EEPROM_PAGE_SIZE && IsPageIndexValid(index))
        m_pages[index] = page;
}

void CEepromSignature::UpdateCRC()
{
    const int count = GetPagesCount();
    for (int i = 0; i < count; ++i) {
        QByteArray& page = m_pages[i];
        // The CRC covers every byte but the last; empty pages are skipped.
        if (page.size() > 1)
            page[page.size() - 1] = static_cast<char>(CalcCRC(page.left(page.size() - 1)));
    }
}

void CEepromSignature::CopyFrom(ILuSignatureBase* other)
{
    if (!other) {
        Clear();
        return;
    }
    // Setting our own ID would empty the pages we are about to copy.
    if (other == this)
        return;
    // The ID goes first because it sizes the page list that SetPage checks indices against.
    SetId(ToByteArray(other->GetId()));
    const int count = other->GetPagesCount();
    for (int i = 0; i < count; ++i)
        SetPage(i, ToByteArray(other->GetPage(i)));
}

bool CEepromSignature::IsPageIndexValid(int index) const
{
    // The second check guards against a page list shorter than the family's count.
    return index >= 0 && index < GetPagesCount() && index < static_cast<int>(m_pages.size());
}

} // namespace lucor
