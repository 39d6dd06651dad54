/*
 * Digests bytes with OpenSSL and spells them as hex; the two picture hashes share that path, the
 * pixels going in as they stand and the palette packed into bytes first, so each can be compared
 * alone.
 */
#include "media/frame_hash.hpp"

#include <openssl/evp.h>

namespace media {

std::string sha256_hex(const uint8_t* data, std::size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, so 0xa7 becomes "a7".
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

std::string pixels_hash(const PictureView& picture)
{
    return sha256_hex(picture.pixels, picture.size());
}

std::string palette_hash(const PictureView& picture)
{
    uint8_t bytes[dac_bytes];
    pack_dac(picture.dac, bytes);
    return sha256_hex(bytes, sizeof bytes);
}

}  // namespace media
