// PDF documents made by the tests: text in a Japanese font on one or more
// pages, a page of only a picture, a document that asks for a password,
// and damaged ones. Texts are CP932, as this program's literals are.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp932.h"

namespace kelva::shell::testing {

inline cairo_status_t AppendPdfBytes(void* closure, const unsigned char* data,
                                     unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// One page for each text, drawn in the gothic face in lines as given.
inline std::string MakeTextPdf(const std::vector<std::string>& pages) {
    std::string bytes;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(AppendPdfBytes, &bytes, 595, 842);
    cairo_t* cr = cairo_create(surface);
    for (const std::string& text : pages) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string("IPAGothic 16");
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        const std::string utf8 = platform::ToUtf8(text);
        pango_layout_set_text(layout, utf8.c_str(), -1);
        cairo_move_to(cr, 40, 40);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// A page with a painted picture and no text.
inline std::string MakePicturePdf() {
    std::string bytes;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(AppendPdfBytes, &bytes, 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
    cairo_t* pc = cairo_create(picture);
    cairo_set_source_rgb(pc, 0.2, 0.5, 0.8);
    cairo_paint(pc);
    cairo_destroy(pc);
    cairo_set_source_surface(cr, picture, 40, 40);
    cairo_paint(cr);
    cairo_surface_destroy(picture);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// The document with an update that encrypts it under a user password
// that is not empty: it cannot be opened without that password.
inline std::string MakeLockedPdf(const std::string& plain) {
    size_t start = plain.rfind("startxref");
    size_t rootAt = plain.rfind("/Root ");
    size_t sizeAt = plain.rfind("/Size ");
    if (start == std::string::npos || rootAt == std::string::npos || sizeAt == std::string::npos)
        return {};
    long prev = std::stol(plain.substr(start + 9));
    long size = std::stol(plain.substr(sizeAt + 6));
    long root = std::stol(plain.substr(rootAt + 6));
    std::string out = plain;
    if (out.back() != '\n') out += '\n';
    const size_t objectAt = out.size();
    const std::string hex32(64, 'A');
    out += std::to_string(size) + " 0 obj\n<< /Filter /Standard /V 1 /R 2 /O <" + hex32 + "> /U <" +
           hex32 + "> /P -3904 >>\nendobj\n";
    const size_t xrefAt = out.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", objectAt);
    out += "xref\n" + std::to_string(size) + " 1\n" + entry;
    out += "trailer\n<< /Size " + std::to_string(size + 1) + " /Root " + std::to_string(root) +
           " 0 R /Prev " + std::to_string(prev) + " /Encrypt " + std::to_string(size) +
           " 0 R /ID [<0123456789ABCDEF0123456789ABCDEF><0123456789ABCDEF0123456789ABCDEF>] >>\n";
    out += "startxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    return out;
}

}  // namespace kelva::shell::testing
