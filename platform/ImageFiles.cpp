/*
 * Decodes bitmaps in a separate reader process and encodes PNG in this one. A load reads and
 * checks each file here, then sends those that pass in one request; DecodeInReader walks the reply
 * and fills one ImageResult per file, running the reader again for what is left. A file's failure
 * stays in its own result, which the single-image calls pass to TakeImage.
 */
#include "platform/ImageFiles.h"

#include <stb/stb_image_write.h>

#include "platform/BitmapReader.h"
#include "platform/ReaderProcess.h"
#include "records/Error.h"
#include "records/FileIO.h"

namespace vimblo {

namespace {

// Longer than any bitmap takes to decode.
constexpr int kReaderSeconds = 10;

std::string DefaultReader() {
    return ProgramFolder() + "/" + kBitmapReaderProgram;
}

// Decodes `files` (name and bytes) in as few runs of the reader as it takes:
// one, unless the reader ends on a file without its reply (a crash, a hang,
// its memory limit); that file has the error and the files after it go to a
// new run.
void DecodeInReader(const std::vector<BitmapRequestFile>& files, std::vector<ImageResult*> results,
                    const std::string& reader, int idleSeconds) {
    // files[i] and results[i] belong together; those before `first` already have their picture or
    // error.
    size_t first = 0;
    while (first < files.size()) {
        std::vector<BitmapRequestFile> part(files.begin() + long(first), files.end());
        const std::string& name = part.front().first;
        ReaderRun run;
        try {
            run = RunReader("bitmap reader", reader, name, PackBitmapRequest(part), idleSeconds);
        } catch (const VimbloError& e) {
            // "NAME: cannot start ...", for each file.
            const std::string why = std::string(e.what()).substr(name.size());
            // The message starts with the name of this run's first file, so that is cut off and
            // each file's own put in front. Results of earlier runs stay as they are.
            for (size_t i = first; i < files.size(); ++i)
                results[i]->Error = files[i].first + why;
            return;
        }
        // The replies that came whole, in order.
        const std::vector<uint8_t>& reply = run.Reply;
        size_t pos = 0, done = first;
        // Reads a little-endian number: bytes 2, 1, 0, 0 give 258. With fewer than four bytes left
        // it fails and leaves pos alone.
        const auto u32 = [&](uint64_t& v) {
            if (reply.size() - pos < 4)
                return false;
            v = uint64_t(reply[pos]) | uint64_t(reply[pos + 1]) << 8 |
                uint64_t(reply[pos + 2]) << 16 | uint64_t(reply[pos + 3]) << 24;
            pos += 4;
            return true;
        };
        // A reply is a flag byte, then a length and the error's text, or a width, a height and the
        // pixels. One cut short breaks out before `done` advances, so `done` is then the file the
        // reader ended on.
        while (done < files.size() && pos < reply.size()) {
            const bool failed = reply[pos++] != 0;
            uint64_t a = 0, b = 0;
            if (failed) {
                if (!u32(a) || reply.size() - pos < a)
                    break;
                results[done]->Error.assign(reinterpret_cast<const char*>(&reply[pos]), size_t(a));
                pos += size_t(a);
            } else {
                // Divides instead of multiplying, because a * b * 4 could overflow with sizes
                // taken from the reply. A 2 by 3 picture needs 24 bytes: with 23 left, 23 / 4 / 2
                // is 2, less than 3, and it is refused. A zero width divides by 1.
                if (!u32(a) || !u32(b) || (reply.size() - pos) / 4 / (a ? a : 1) < b)
                    break;
                Image& image = results[done]->Picture;
                image.Width = int(a);
                image.Height = int(b);
                image.Rgba.assign(reply.begin() + long(pos), reply.begin() + long(pos + a * b * 4));
                pos += size_t(a * b * 4);
            }
            ++done;
        }
        if (done == files.size())
            return;
        const std::string why = run.Succeeded() ? "the reader's reply is cut short" : run.Why();
        const std::string& file = files[done].first;
        if (run.How == ReaderRun::End::Exited && run.Status == kReaderOutOfMemory)
            results[done]->Error =
                file + ": cannot decode bitmap: it needs more memory than the reader may take";
        else
            results[done]->Error = file + ": cannot decode bitmap (malformed file?): " + why;
        // Passing over the failed file settles at least one file per run, so the loop ends. If the
        // reader stops on file 2 of 0 to 4, the next run gets 3 and 4.
        first = done + 1;
    }
}

}  // namespace

std::vector<ImageResult> LoadImageFiles(const std::vector<std::string>& paths,
                                        const std::string& reader, int idleSeconds) {
    // Both lists get their full size now and never grow, so the pointers kept in `files` and
    // `pending` stay valid.
    std::vector<ImageResult> results(paths.size());
    std::vector<std::vector<uint8_t>> contents(paths.size());
    std::vector<BitmapRequestFile> files;
    std::vector<ImageResult*> pending;
    for (size_t i = 0; i < paths.size(); ++i) {
        try {
            contents[i] = ReadWholeFile(paths[i], kMaxBitmapFileBytes);
            CheckBitmapFormat(contents[i].data(), contents[i].size(), paths[i]);
            files.emplace_back(paths[i], &contents[i]);
            pending.push_back(&results[i]);
        } catch (const VimbloError& e) {
            results[i].Error = e.what();
        }
    }
    if (!files.empty())
        DecodeInReader(files, pending, reader, idleSeconds);
    return results;
}

std::vector<ImageResult> LoadImageFiles(const std::vector<std::string>& paths) {
    return LoadImageFiles(paths, DefaultReader(), kReaderSeconds);
}

Image LoadImageFile(const std::string& path) {
    return TakeImage(std::move(LoadImageFiles({path}).front()));
}

Image DecodeImageBytes(const std::vector<uint8_t>& bytes, const std::string& name) {
    CheckBitmapFormat(bytes.data(), bytes.size(), name);
    if (bytes.size() > kMaxBitmapFileBytes)
        throw VimbloError(name + ": too large (more than " + std::to_string(kMaxBitmapFileBytes) +
                          " bytes)");
    ImageResult result;
    DecodeInReader({{name, &bytes}}, {&result}, DefaultReader(), kReaderSeconds);
    return TakeImage(std::move(result));
}

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba,
                               const std::string& name) {
    // The encoder reads height rows of width * 4 bytes, so the buffer must hold exactly that.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        throw VimbloError(name + ": no image to write");
    }
    std::vector<uint8_t> bytes;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        auto* p = static_cast<uint8_t*>(data);
        out->insert(out->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(append, &bytes, width, height, 4, rgba.data(), width * 4)) {
        throw VimbloError(name + ": cannot encode PNG");
    }
    return bytes;
}

void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    WriteFileAtomically(path, EncodePng(width, height, rgba, path));
}

}  // namespace vimblo
