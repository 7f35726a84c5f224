/*
 * Checks CEepromSignature, which holds an eight-byte id whose first byte is the family, plus
 * fixed-size pages whose count follows from that family. SetId, Init, ResetPages, Clear and
 * CopyFrom each reset or rebuild the pages, so the tests fill a signature first and then look at
 * what each call leaves. Pages are read through GetPage, compared as byte vectors and empty for a
 * missing page, and through GetPageQ, which gives nullptr out of range. The CRC tests tie
 * UpdateCRC to CalcCRC by requiring every page to check to zero.
 */
#include "ModelSamples.h"
#include "model/CEepromSignature.h"

#include <gtest/gtest.h>

using lucor::CEepromSignature;
using lucor::test::Bytes;

namespace {

using ByteVector = std::vector<unsigned char>;

// One page of EEPROM_PAGE_SIZE bytes, all set to fill; SetPage refuses any other length.
QByteArray Page(char fill)
{
    return QByteArray(lucor::EEPROM_PAGE_SIZE, fill);
}

// A full signature of family 0x23 whose page i is filled with i + 1.
CEepromSignature FilledSignature()
{
    CEepromSignature signature;
    signature.SetId(Bytes({0x23, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    // Distinct fills 1 to 16 let each check tell the pages apart.
    for (int i = 0; i < 16; ++i)
        signature.SetPage(i, Page(static_cast<char>(i + 1)));
    return signature;
}

} // namespace

TEST(Signature, NewIsEmpty)
{
    CEepromSignature signature;
    // A new signature has an id of eight zeros, family 0 and no pages, yet still reports 8 id
    // bytes and 32-byte pages.
    EXPECT_EQ(signature.GetFamily(), 0);
    EXPECT_EQ(signature.GetPagesCount(), 0);
    EXPECT_FALSE(signature.ArePagesFull());
    EXPECT_TRUE(signature.GetPage(0).empty());
    EXPECT_EQ(signature.GetId(), ByteVector(8, 0));
    EXPECT_EQ(signature.GetIdSize(), 8);
    EXPECT_EQ(signature.GetPagesSize(), 32);
}

TEST(Signature, PageCountFollowsTheFamily)
{
    struct Case
    {
        int family;
        int pages;
    };
    // Only 0x20, 0x23 and 0x43 have pages, 4, 16 and 80 of them. Init with any other family keeps
    // no family at all, so GetFamily stays 0.
    const Case cases[] = {{0x20, 4}, {0x23, 16}, {0x43, 80}, {0x2D, 0}, {0x10, 0}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CEepromSignature::PagesCountForFamily(c.family), c.pages) << c.family;
        CEepromSignature signature;
        signature.Init(c.family);
        EXPECT_EQ(signature.GetPagesCount(), c.pages) << c.family;
        EXPECT_EQ(signature.ArePagesFull(), c.pages > 0) << c.family;
        EXPECT_EQ(signature.GetFamily(), c.pages > 0 ? c.family : 0) << c.family;
    }
}

TEST(Signature, InitGivesZeroPages)
{
    CEepromSignature signature;
    signature.Init(0x23);
    // Init sets the family byte, zeroes the other seven id bytes and creates every page
    // zero-filled, which counts as full.
    EXPECT_EQ(signature.GetId(), ByteVector({0x23, 0, 0, 0, 0, 0, 0, 0}));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(signature.GetPage(i), ByteVector(32, 0)) << i;
    EXPECT_TRUE(signature.ArePagesFull());
}

TEST(Signature, HighFamilyByteIsNegative)
{
    CEepromSignature signature;
    signature.SetId(Bytes({0xA3, 1, 2, 3, 4, 5, 6, 7}));
    // The family byte is read as signed, so 0xA3 = 163 becomes 163 - 256 = -93, which matches no
    // family with pages.
    EXPECT_EQ(signature.GetFamily(), -93);
    EXPECT_EQ(signature.GetPagesCount(), 0);
    EXPECT_FALSE(signature.ArePagesFull());
}

TEST(Signature, NewIdEmptiesThePagesOfItsFamily)
{
    CEepromSignature signature = FilledSignature();
    ASSERT_TRUE(signature.ArePagesFull());
    // A new family resizes the pages to its own count, 80 here, all empty, so the old 16 pages are
    // gone while the id is kept in full. Index 80 is past the end and also reads empty.
    signature.SetId(Bytes({0x43, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(signature.GetPagesCount(), 80);
    EXPECT_FALSE(signature.ArePagesFull());
    EXPECT_TRUE(signature.GetPage(0).empty());
    EXPECT_TRUE(signature.GetPage(79).empty());
    EXPECT_TRUE(signature.GetPage(80).empty());
    EXPECT_EQ(signature.GetId(), ByteVector({0x43, 1, 2, 3, 4, 5, 6, 7}));

    for (int i = 0; i < 79; ++i)
        signature.SetPage(i, Page(0));
    EXPECT_FALSE(signature.ArePagesFull());
    // ArePagesFull needs every one of the 80 pages set; 79 are not enough.
    signature.SetPage(79, Page(0));
    EXPECT_TRUE(signature.ArePagesFull());
}

TEST(Signature, IdOfAFamilyWithoutPagesKeepsOnlyTheFamilyByte)
{
    CEepromSignature signature = FilledSignature();
    // For a family without pages, the seven bytes after the family are zeroed.
    signature.SetId(Bytes({0x10, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(signature.GetId(), ByteVector({0x10, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(signature.GetPagesCount(), 0);
    EXPECT_TRUE(signature.GetPage(0).empty());
}

TEST(Signature, IdOfWrongLengthResetsThePages)
{
    for (int length : {0, 7, 9}) {
        CEepromSignature signature = FilledSignature();
        // An id that is not 8 bytes long is not taken. The family 0x23 stays, the rest of the id
        // is zeroed, and all 16 pages come back as zeros.
        signature.SetId(QByteArray(length, '\x43'));
        EXPECT_EQ(signature.GetId(), ByteVector({0x23, 0, 0, 0, 0, 0, 0, 0})) << length;
        EXPECT_TRUE(signature.ArePagesFull()) << length;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(signature.GetPage(i), ByteVector(32, 0)) << length << " page " << i;
    }
}

TEST(Signature, ResetPagesKeepsTheFamily)
{
    CEepromSignature signature = FilledSignature();
    // ResetPages keeps only the family byte of the id and zero-fills each page, as Init does.
    signature.ResetPages();
    EXPECT_EQ(signature.GetId(), ByteVector({0x23, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(signature.GetPage(15), ByteVector(32, 0));
    EXPECT_TRUE(signature.ArePagesFull());
}

TEST(Signature, SetPageIgnoresWrongSizesAndIndexes)
{
    struct Case
    {
        int index;
        int size;
    };
    // Sizes 31, 33 and 0 and indexes -1 and 16 are all ignored, and the loop checks that every
    // page keeps its fill.
    const Case cases[] = {{0, 31}, {0, 33}, {0, 0}, {-1, 32}, {16, 32}};
    for (const Case& c : cases) {
        CEepromSignature signature = FilledSignature();
        signature.SetPage(c.index, QByteArray(c.size, '\x7F'));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(signature.GetPage(i), ByteVector(32, static_cast<unsigned char>(i + 1)))
                << c.index << "/" << c.size << " page " << i;
    }
    CEepromSignature signature = FilledSignature();
    signature.SetPage(5, Page('\x7F'));
    EXPECT_EQ(signature.GetPage(5), ByteVector(32, 0x7F));
    // GetPageQ gives nullptr outside 0 to 15, and otherwise the stored page.
    EXPECT_EQ(signature.GetPageQ(16), nullptr);
    EXPECT_EQ(signature.GetPageQ(-1), nullptr);
    ASSERT_NE(signature.GetPageQ(5), nullptr);
    EXPECT_EQ(*signature.GetPageQ(5), Page('\x7F'));
}

TEST(Signature, ClearKeepsAnIdOfEightZeros)
{
    CEepromSignature signature = FilledSignature();
    // Clear drops the family and pages but leaves an id of eight zero bytes rather than an empty
    // one.
    signature.Clear();
    EXPECT_EQ(signature.GetId(), ByteVector(8, 0));
    EXPECT_EQ(signature.GetPagesCount(), 0);
    EXPECT_FALSE(signature.ArePagesFull());
}

TEST(Signature, CrcIsThe1WireCrc8)
{
    // 0xA1 is the standard check value of the 1-Wire CRC-8 over the text 123456789. With the
    // register starting at 0, empty input and all-zero bytes both give 0.
    EXPECT_EQ(CEepromSignature::CalcCRC("123456789"), 0xA1);
    EXPECT_EQ(CEepromSignature::CalcCRC(QByteArray()), 0x00);
    EXPECT_EQ(CEepromSignature::CalcCRC(QByteArray(31, '\0')), 0x00);
}

TEST(Signature, UpdateCrcEndsEveryPageInItsCrc)
{
    CEepromSignature signature;
    signature.Init(0x23);
    QByteArray header = Page(0);
    // Page 0 gets a seven-byte header in front of zeros, page 2 a fill of 0x55, and the rest stay
    // zero.
    header.replace(0, 7, Bytes({'L', 'D', 'I', 'D', 0, 0, 1}));
    signature.SetPage(0, header);
    signature.SetPage(2, Page('\x55'));
    signature.UpdateCRC();
    // UpdateCRC stores the CRC of the first 31 bytes in byte 31, so an all-zero page gets 0. With
    // that CRC appended, CalcCRC over the whole 32-byte page gives 0, which the loop checks for
    // each page.
    EXPECT_EQ(signature.GetPage(0)[31], 0x4C);
    EXPECT_EQ(signature.GetPage(1)[31], 0x00);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(CEepromSignature::CalcCRC(*signature.GetPageQ(i)), 0) << i;
}

TEST(Signature, CopyFromTakesIdAndPages)
{
    CEepromSignature source = FilledSignature();
    CEepromSignature copy;
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.GetId(), source.GetId());
    EXPECT_TRUE(copy.ArePagesFull());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(copy.GetPage(i), source.GetPage(i)) << i;

    // Pages that the source lacks stay empty.
    CEepromSignature partial;
    partial.SetId(Bytes({0x23, 9, 9, 9, 9, 9, 9, 9}));
    partial.SetPage(3, Page('\x33'));
    // The full pages from the first copy do not survive: only page 3 comes over from the partial
    // source, so the pages are no longer full.
    copy.CopyFrom(&partial);
    EXPECT_FALSE(copy.ArePagesFull());
    EXPECT_EQ(copy.GetPage(3), ByteVector(32, 0x33));
    EXPECT_TRUE(copy.GetPage(4).empty());
}

TEST(Signature, CopyFromNothingClears)
{
    CEepromSignature signature = FilledSignature();
    // A null source acts like Clear.
    signature.CopyFrom(nullptr);
    EXPECT_EQ(signature.GetId(), ByteVector(8, 0));
    EXPECT_EQ(signature.GetPagesCount(), 0);
}

TEST(Signature, CopyFromItselfKeepsThePages)
{
    CEepromSignature signature = FilledSignature();
    // Copying from itself must not empty the pages before reading them; page 7 still holds its
    // fill of 8.
    signature.CopyFrom(&signature);
    EXPECT_TRUE(signature.ArePagesFull());
    EXPECT_EQ(signature.GetPage(7), ByteVector(32, 8));
}
