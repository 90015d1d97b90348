#!/usr/bin/env python3
"""Draws the application's icons and illustrations as SVG files next to this script, and the
icon font "merchant-icons" (one glyph group per private-use character) into ../fonts/.

The shapes are the project's own. Run it again after changing a drawing:
    python3 resources/images/draw_images.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
GREEN = "#53A318"
LIGHT_GREEN = "#81B740"
GRAY = "#75787B"
DARK = "#333333"
LIGHT = "#BBBBBB"


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">{body}</svg>\n')


def stroke(d, color, width=2):
    return (f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{width}" '
            f'stroke-linecap="round" stroke-linejoin="round"/>')


def caret(w, h, direction, color, width=2):
    m = 2
    if direction == "right":
        d = f"M{m} {m} L{w - m} {h / 2} L{m} {h - m}"
    elif direction == "left":
        d = f"M{w - m} {m} L{m} {h / 2} L{w - m} {h - m}"
    elif direction == "down":
        d = f"M{m} {m} L{w / 2} {h - m} L{w - m} {m}"
    else:
        d = f"M{m} {h - m} L{w / 2} {m} L{w - m} {h - m}"
    return svg(w, h, stroke(d, color, width))


def circle_icon(size, color, inner):
    r = size / 2
    return svg(size, size, f'<circle cx="{r}" cy="{r}" r="{r - 1.5}" fill="none" stroke="{color}" '
                           f'stroke-width="2"/>' + inner)


def tile(size, color, inner):
    return svg(size, size, f'<rect x="1" y="1" width="{size - 2}" height="{size - 2}" rx="{size / 5}" '
                           f'fill="{color}"/>' + inner)


def label_glyph(size, text, color="#FFFFFF"):
    return (f'<text x="{size / 2}" y="{size * 0.68}" font-family="Open Sans" font-size="{size * 0.45}" '
            f'text-anchor="middle" fill="{color}">{text}</text>')


def button(w, h, color, text, text_color="#FFFFFF"):
    return svg(w, h, f'<rect x="0" y="0" width="{w}" height="{h}" rx="{h / 2}" fill="{color}"/>'
                     f'<text x="{w / 2}" y="{h * 0.64}" font-family="Open Sans" font-size="{h * 0.4}" '
                     f'text-anchor="middle" fill="{text_color}">{text}</text>')


def spinner_ring(size, part):
    r = size / 2 - 3
    c = size / 2
    if part == "bg":
        return svg(size, size, f'<circle cx="{c}" cy="{c}" r="{r}" fill="none" stroke="#000000" '
                               f'stroke-opacity="0.25" stroke-width="4"/>')
    return svg(size, size, f'<path d="M{c} {c - r} A{r} {r} 0 0 1 {c + r} {c}" fill="none" stroke="#000000" '
                           f'stroke-width="4" stroke-linecap="round"/>')


IMAGES = {
    # Bars and navigation.
    "Caret-back": caret(13, 21, "left", "#000000", 3),
    "ic_cancel": svg(18, 18, stroke("M3 3 L15 15 M15 3 L3 15", "#000000", 2)),
    "ic-close": svg(22, 22, stroke("M4 4 L18 18 M18 4 L4 18", GRAY, 2)),
    "ic_gburger": svg(22, 18, stroke("M2 3 H20 M2 9 H20 M2 15 H20", GRAY, 2)),
    "ic_help_image": circle_icon(22, GRAY, label_glyph(22, "?", GRAY)),
    "profile_placeholder": svg(30, 30, f'<circle cx="15" cy="15" r="14" fill="{LIGHT}"/>'
                                       '<circle cx="15" cy="12" r="5" fill="#FFFFFF"/>'
                                       '<path d="M6 25 Q15 15 24 25" fill="#FFFFFF"/>'),
    "ic_filter": svg(22, 22, stroke("M3 4 H19 L13 12 V19 L9 17 V12 Z", GRAY, 2)),
    "ic_search": svg(22, 22, '<circle cx="9" cy="9" r="6" fill="none" stroke="#75787B" stroke-width="2"/>'
                             + stroke("M13.5 13.5 L20 20", GRAY, 2)),
    "webViewBack": caret(12, 20, "left", GRAY),
    "webViewNext": caret(12, 20, "right", GRAY),
    # The marketplace logo: the "K" tile and the name, wide enough for the whole name at 21 px.
    "logo_kolvane_merchant": svg(232, 36, f'<rect width="36" height="36" rx="7" fill="{GREEN}"/>'
                                          '<text x="18" y="26" font-family="Open Sans" font-size="24" '
                                          'text-anchor="middle" fill="#FFFFFF">K</text>'
                                          f'<text x="46" y="26" font-family="Open Sans" font-size="21" '
                                          f'fill="{DARK}">Kolvane Merchant</text>'),
    # Text fields and login.
    "Caret_Arrow": caret(10, 16, "right", GRAY),
    "ic-tablet-login-caret-right-green": caret(10, 16, "right", GREEN),
    "ic-tablet-login-caret-down-green": caret(16, 10, "down", GREEN),
    "tablet_ic_viewhide_active": svg(24, 16, '<ellipse cx="12" cy="8" rx="11" ry="6" fill="none" '
                                             f'stroke="{GREEN}" stroke-width="2"/><circle cx="12" cy="8" r="3" '
                                             f'fill="{GREEN}"/>'),
    "tablet_ic_viewhide_inactive": svg(24, 16, '<ellipse cx="12" cy="8" rx="11" ry="6" fill="none" '
                                               f'stroke="{LIGHT}" stroke-width="2"/><circle cx="12" cy="8" r="3" '
                                               f'fill="{LIGHT}"/>'),
    "ic-showme": svg(24, 16, f'<ellipse cx="12" cy="8" rx="11" ry="6" fill="none" stroke="{LIGHT}" '
                             'stroke-width="2"/>'),
    "ic-showme-active": svg(24, 16, f'<ellipse cx="12" cy="8" rx="11" ry="6" fill="none" stroke="{GREEN}" '
                                    f'stroke-width="2"/><circle cx="12" cy="8" r="3" fill="{GREEN}"/>'),
    "ic_forward_arrow": circle_icon(44, GREEN, stroke("M18 14 L26 22 L18 30", GREEN, 3)),
    "ic_forward_arrow_pressed": svg(44, 44, f'<circle cx="22" cy="22" r="21" fill="{GREEN}"/>'
                                            + stroke("M18 14 L26 22 L18 30", "#FFFFFF", 3)),
    # Progress overlay (template images: only the alpha counts).
    "KXProgressHUD.bundle/success": svg(28, 28, stroke("M4 15 L11 22 L24 6", "#000000", 3)),
    "KXProgressHUD.bundle/error": svg(28, 28, stroke("M6 6 L22 22 M22 6 L6 22", "#000000", 3)),
    "KXProgressHUD.bundle/loading_fg": spinner_ring(37, "fg"),
    "KXProgressHUD.bundle/loading_bg": spinner_ring(37, "bg"),
    # Redemption.
    "ic-keypad": svg(24, 24, "".join(f'<circle cx="{x}" cy="{y}" r="2.5" fill="{GRAY}"/>'
                                     for x in (5, 12, 19) for y in (5, 12, 19))),
    "ic-camera": svg(26, 22, f'<rect x="1" y="5" width="24" height="16" rx="3" fill="none" stroke="{GRAY}" '
                             f'stroke-width="2"/><circle cx="13" cy="13" r="4.5" fill="none" stroke="{GRAY}" '
                             f'stroke-width="2"/><rect x="8" y="1" width="10" height="4" fill="{GRAY}"/>'),
    "tablet_btn_next_default": button(200, 56, GREEN, "\u2192"),
    "tablet_btn_next_pressed": button(200, 56, "#338833", "\u2192"),
    "tablet_btn_next_disabled": button(200, 56, "#A9D18B", "\u2192"),
    "tablet_ic_confirmation": svg(80, 80, f'<circle cx="40" cy="40" r="38" fill="{GREEN}"/>'
                                          + stroke("M22 42 L35 55 L58 28", "#FFFFFF", 6)),
    "tablet_ic_error": svg(80, 80, '<circle cx="40" cy="40" r="38" fill="#F04D39"/>'
                                   + stroke("M27 27 L53 53 M53 27 L27 53", "#FFFFFF", 6)),
    "icon-info-b": circle_icon(20, GRAY, label_glyph(20, "i", GRAY)),
    # Scan screen buttons, white over the camera picture.
    "scan_btn_flash": svg(24, 24, '<path d="M14 1 L4 14 H11 L9 23 L20 9 H13 Z" fill="#FFFFFF"/>'),
    "scan_btn_camera_switch": svg(28, 24, '<rect x="1" y="6" width="26" height="17" rx="3" fill="none" stroke="#FFFFFF" '
                                          'stroke-width="2"/><rect x="9" y="2" width="10" height="4" fill="#FFFFFF"/>'
                                  + stroke("M9 12 A5 5 0 0 1 18 12 M18 12 L20 10 M18 12 L16 10", "#FFFFFF", 1.6)
                                  + stroke("M19 17 A5 5 0 0 1 10 17 M10 17 L8 19 M10 17 L12 19", "#FFFFFF", 1.6)),

    # Deals, bookings, feedback, notifications.
    "ic_voucher": svg(24, 16, '<path d="M1 1 H23 V6 A2 2 0 0 0 23 10 V15 H1 V10 A2 2 0 0 0 1 6 Z" '
                              'fill="#000000"/>'),
    "mt-booking-loading": spinner_ring(24, "fg"),
    "mt-booking-accept-default": circle_icon(44, GREEN, stroke("M13 23 L19 29 L31 15", GREEN, 3)),
    "mt-booking-accept-pressed": svg(44, 44, f'<circle cx="22" cy="22" r="21" fill="{GREEN}"/>'
                                             + stroke("M13 23 L19 29 L31 15", "#FFFFFF", 3)),
    "mt-booking-decline-default": circle_icon(44, "#F04D39", stroke("M15 15 L29 29 M29 15 L15 29", "#F04D39", 3)),
    "mt-booking-decline-pressed": svg(44, 44, '<circle cx="22" cy="22" r="21" fill="#F04D39"/>'
                                              + stroke("M15 15 L29 29 M29 15 L15 29", "#FFFFFF", 3)),
    "mt-booking-Ok-default": button(88, 44, GREEN, "OK"),
    "mt-booking-Ok-pressed": button(88, 44, "#338833", "OK"),
    "mt-booking-ok-accept_disabled": button(88, 44, LIGHT, "OK"),
    "check-on": svg(22, 22, f'<rect x="1" y="1" width="20" height="20" rx="3" fill="{GREEN}"/>'
                            + stroke("M5 11 L9 15 L17 6", "#FFFFFF", 2)),
    "ic_filter_checkmark": svg(20, 20, stroke("M3 10.5 L8 15.5 L17 5", GREEN, 2.4)),
    "check-off": svg(22, 22, f'<rect x="1" y="1" width="20" height="20" rx="3" fill="none" stroke="{LIGHT}" '
                             'stroke-width="2"/>'),
    "ic_thumbsup": svg(22, 22, f'<path d="M2 10 H6 V20 H2 Z M8 10 L12 2 Q14 2 14 5 V9 H19 Q21 10 20 12 '
                               f'L18 19 Q17 20 15 20 H8 Z" fill="{GREEN}"/>'),
    "ic_thumbsdown": svg(22, 22, '<path d="M2 12 H6 V2 H2 Z M8 12 L12 20 Q14 20 14 17 V13 H19 Q21 12 20 10 '
                                 'L18 3 Q17 2 15 2 H8 Z" fill="#F04D39"/>'),
    "ic_reply": svg(22, 18, stroke("M8 2 L2 8 L8 14 M2 8 H14 Q20 8 20 16", GRAY, 2)),
    "ic_star": svg(16, 16, '<path d="M8 0.8 L10.1 5.6 L15.3 6.1 L11.4 9.6 L12.5 14.8 L8 12.1 L3.5 14.8 '
                           'L4.6 9.6 L0.7 6.1 L5.9 5.6 Z" fill="#333333"/>'),
    "ic_more_actions": svg(24, 24, "".join(f'<circle cx="12" cy="{5 + 7 * i}" r="2.2" fill="{DARK}"/>'
                                           for i in range(3))),
    "unpause_sales_graph": svg(240, 120, '<rect width="240" height="120" fill="#F0F0F0"/>'
                                         + stroke("M10 100 L60 80 L110 90 L160 40 L230 20", GREEN, 4)),
    "unpause_success_stars": svg(120, 40, "".join(
        f'<path d="M{20 + 40 * i} 4 L{25 + 40 * i} 16 L{38 + 40 * i} 16 L{27 + 40 * i} 24 L{31 + 40 * i} 37 '
        f'L{20 + 40 * i} 29 L{9 + 40 * i} 37 L{13 + 40 * i} 24 L{2 + 40 * i} 16 L{15 + 40 * i} 16 Z" '
        f'fill="#F5A623"/>' for i in range(3))),
    "ic_booking": tile(30, "#48499A", label_glyph(30, "B")),
    "ic_sales_cap": tile(30, GREEN, label_glyph(30, "$")),
    "ic_payment": tile(30, "#007DB5", label_glyph(30, "\u20ac")),
    "ic_comments": tile(30, "#C44499", label_glyph(30, "\u201c")),
    # Floating action button.
    "but_redeem": svg(56, 56, f'<circle cx="28" cy="28" r="27" fill="{GREEN}"/>'
                              + stroke("M18 28 L25 35 L38 20", "#FFFFFF", 4)),
    # a calendar page: its frame, its top band, the two rings and a marked day
    "but_booking": svg(56, 56, '<circle cx="28" cy="28" r="27" fill="#48499A"/><rect x="17" y="19" width="22" '
                               'height="20" rx="2.5" fill="none" stroke="#FFFFFF" stroke-width="2.5"/>'
                               '<rect x="17" y="19" width="22" height="6" rx="2" fill="#FFFFFF"/>'
                               + stroke("M22 16 V21 M34 16 V21", "#FFFFFF", 2.5)
                               + '<rect x="29" y="29" width="6" height="6" rx="1" fill="#FFFFFF"/>'),
    "but_G": svg(56, 56, f'<circle cx="28" cy="28" r="27" fill="{GREEN}"/>'
                         + stroke("M28 16 V40 M16 28 H40", "#FFFFFF", 4)),
    "but_X": svg(56, 56, f'<circle cx="28" cy="28" r="27" fill="{DARK}"/>'
                         + stroke("M20 20 L36 36 M36 20 L20 36", "#FFFFFF", 4)),
}

# Dashboard tiles.
for name, color, glyph in [("ic_redemptions_tile_icon", GREEN, "\u2713"), ("ic_reviews_tile_icon", "#F5A623", "\u2605"),
                           ("ic_payments_tile_icon", "#007DB5", "\u20ac"), ("ic_sales_tile_icon", "#48499A", "$")]:
    IMAGES[name] = tile(40, color, label_glyph(40, glyph))

# The feature menu's icons: drawn shapes only (no text), on a transparent ground, because the menu
# draws them as template images, where only the alpha counts.
NAV_ICONS = {
    # four tiles
    "dashboard": lambda c: "".join(f'<rect x="{x}" y="{y}" width="10" height="10" rx="2" fill="{c}"/>'
                                   for x in (4, 16) for y in (4, 16)),
    # a price tag with its hole
    "promotions": lambda c: (f'<path fill-rule="evenodd" fill="{c}" d="M3 5 Q3 3 5 3 H14 L27 16 L16 27 L3 14 Z '
                             'M9.5 6.5 A3 3 0 1 0 9.5 12.5 A3 3 0 1 0 9.5 6.5 Z"/>'),
    # two people
    "customers": lambda c: (f'<circle cx="11" cy="9" r="5" fill="{c}"/><path d="M2 26 Q2 16 11 16 Q20 16 20 26 Z" '
                            f'fill="{c}"/><circle cx="21" cy="10" r="4" fill="{c}"/>'
                            f'<path d="M21.5 16 Q28 16.5 28 25 H22 Q22 19.5 19 17 Q20 16 21.5 16 Z" fill="{c}"/>'),
    # a card with its stripe
    "payments": lambda c: (f'<path fill-rule="evenodd" fill="{c}" d="M2 8 Q2 6 4 6 H26 Q28 6 28 8 V22 Q28 24 26 24 '
                           'H4 Q2 24 2 22 Z M4.5 14 V21.5 H25.5 V14 Z"/>'
                           f'<rect x="6" y="17" width="7" height="2.5" rx="1" fill="{c}"/>'),
}
for feature, draw in NAV_ICONS.items():
    IMAGES[f"ic_nav_{feature}_active"] = svg(30, 30, draw(GREEN))
    IMAGES[f"ic_nav_{feature}_inactive"] = svg(30, 30, draw(GRAY))
# The impact report (menu and tiles): a rising line over a base line, ending in an arrow head.
IMAGES["ic_performance"] = svg(30, 30, stroke("M3 27 H27", "#C44499", 2.5)
                                       + stroke("M4 21 L11 14 L16 18 L25 8", "#C44499", 3)
                                       + '<path d="M19 6 H27 V14 Z" fill="#C44499"/>')

# Onboarding illustrations: one scene per page of the tour, on a pale panel.
PANEL = "#F2F5EF"
VIOLET = "#48499A"
BLUE = "#007DB5"
ORANGE = "#F5A623"


def panel(w, h, inner):
    return svg(w, h, f'<rect width="{w}" height="{h}" rx="16" fill="{PANEL}"/>'
                     f'<circle cx="{w * 0.82}" cy="{h * 0.2}" r="{h * 0.28}" fill="#FFFFFF" opacity="0.6"/>'
                     f'<circle cx="{w * 0.14}" cy="{h * 0.86}" r="{h * 0.2}" fill="#FFFFFF" opacity="0.6"/>' + inner)


def device(x, y, w, h, phone):
    """A phone or tablet outline with its screen; answers the screen's rectangle and the drawing."""
    bezel = 10 if phone else 14
    body = (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{bezel * 1.6}" fill="{DARK}"/>'
            f'<rect x="{x + bezel * 0.6}" y="{y + bezel}" width="{w - bezel * 1.2}" height="{h - bezel * 2}" '
            f'rx="4" fill="#FFFFFF"/>')
    return (x + bezel * 0.6, y + bezel, w - bezel * 1.2, h - bezel * 2), body


def check_badge(cx, cy, r, color=GREEN):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{color}" stroke="#FFFFFF" stroke-width="3"/>'
            + stroke(f"M{cx - r * 0.45} {cy + r * 0.02} L{cx - r * 0.1} {cy + r * 0.38} L{cx + r * 0.5} {cy - r * 0.35}",
                     "#FFFFFF", max(2, r * 0.22)))


def voucher(x, y, w, h):
    bars = "".join(f'<rect x="{x + w * 0.12 + i * w * 0.055}" y="{y + h * 0.55}" width="{w * (0.02 if i % 3 else 0.035)}" '
                   f'height="{h * 0.3}" fill="{DARK}"/>' for i in range(14))
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="6" fill="#FFFFFF" stroke="{LIGHT}" stroke-width="2"/>'
            f'<rect x="{x}" y="{y}" width="{w}" height="{h * 0.32}" rx="6" fill="{GREEN}"/>'
            f'<rect x="{x}" y="{y + h * 0.2}" width="{w}" height="{h * 0.12}" fill="{GREEN}"/>'
            f'<rect x="{x + w * 0.1}" y="{y + h * 0.1}" width="{w * 0.5}" height="{h * 0.1}" rx="3" fill="#FFFFFF"/>'
            + bars)


def intro(phone):
    w, h = 320, 240
    if phone:
        (sx, sy, sw, sh), body = device(118, 22, 84, 196, True)
    else:
        (sx, sy, sw, sh), body = device(64, 34, 192, 172, False)
    body += voucher(sx + sw * 0.1, sy + sh * 0.22, sw * 0.8, sh * 0.42)
    body += (f'<rect x="{sx + sw * 0.1}" y="{sy + sh * 0.74}" width="{sw * 0.8}" height="{sh * 0.1}" rx="{sh * 0.05}" '
             f'fill="{GREEN}"/>')
    body += check_badge(sx + sw * 0.9, sy + sh * 0.24, 17)
    return panel(w, h, body)


def booking(phone):
    w, h = 320, 240
    x, y, cw, ch = (92, 34, 136, 150) if phone else (70, 36, 180, 150)
    body = (f'<rect x="{x}" y="{y}" width="{cw}" height="{ch}" rx="10" fill="#FFFFFF" stroke="{LIGHT}" stroke-width="2"/>'
            f'<rect x="{x}" y="{y}" width="{cw}" height="34" rx="10" fill="{VIOLET}"/>'
            f'<rect x="{x}" y="{y + 22}" width="{cw}" height="12" fill="{VIOLET}"/>'
            f'<rect x="{x + cw * 0.28}" y="{y - 8}" width="8" height="20" rx="4" fill="{DARK}"/>'
            f'<rect x="{x + cw * 0.72 - 8}" y="{y - 8}" width="8" height="20" rx="4" fill="{DARK}"/>')
    cols, rows = 5, 4
    gw, gh = (cw - 24) / cols, (ch - 50) / rows
    for r in range(rows):
        for c in range(cols):
            cx, cy = x + 12 + c * gw, y + 42 + r * gh
            fill = GREEN if (r, c) == (1, 2) else ("#E4E4F0" if (r + c) % 3 == 0 else "#EEEEEE")
            body += f'<rect x="{cx + 2}" y="{cy + 2}" width="{gw - 4}" height="{gh - 4}" rx="3" fill="{fill}"/>'
    body += check_badge(x + cw - 4, y + ch - 6, 20)
    body += (f'<circle cx="{x + 6}" cy="{y + ch - 2}" r="18" fill="#FFFFFF" stroke="{VIOLET}" stroke-width="3"/>'
             + stroke(f"M{x + 6} {y + ch - 12} V{y + ch - 2} L{x + 14} {y + ch + 4}", VIOLET, 3))
    return panel(w, h, body)


def person(cx, cy, color, scale=1.0):
    return (f'<circle cx="{cx}" cy="{cy - 22 * scale}" r="{15 * scale}" fill="{color}"/>'
            f'<path d="M{cx - 28 * scale} {cy + 30 * scale} Q{cx - 28 * scale} {cy} {cx} {cy} '
            f'Q{cx + 28 * scale} {cy} {cx + 28 * scale} {cy + 30 * scale} Z" fill="{color}"/>')


def modes():
    w, h = 320, 240
    body = person(92, 110, BLUE) + person(228, 110, GRAY)
    body += (f'<path d="M{92} {42} l6 12 13 2 -9 9 2 13 -12 -6 -12 6 2 -13 -9 -9 13 -2 Z" fill="{ORANGE}"/>')
    body += (f'<rect x="120" y="170" width="80" height="40" rx="20" fill="{GREEN}"/>'
             f'<circle cx="180" cy="190" r="16" fill="#FFFFFF"/>')
    body += stroke("M140 88 H180 M172 80 L180 88 L172 96", DARK, 3)
    body += stroke("M180 120 H140 M148 112 L140 120 L148 128", DARK, 3)
    return panel(w, h, body)


def fab(with_booking):
    w, h = 320, 240
    (sx, sy, sw, sh), body = device(40, 26, 240, 188, False)
    for i in range(4):
        body += (f'<rect x="{sx + 14}" y="{sy + 16 + i * 28}" width="{sw * (0.7 if i % 2 else 0.55)}" height="12" '
                 f'rx="6" fill="#E6E6E6"/>')
    fx, fy = sx + sw - 34, sy + sh - 30
    bubbles = [("check", GREEN)] + ([("calendar", VIOLET)] if with_booking else [])
    for i, (kind, color) in enumerate(bubbles):
        bx, by = fx - 6 - i * 44, fy - 48 - (0 if i else 6)
        if with_booking:
            bx, by = fx - 2 - i * 52, fy - 52 + i * 22
        body += f'<circle cx="{bx}" cy="{by}" r="17" fill="{color}"/>'
        if kind == "check":
            body += stroke(f"M{bx - 8} {by} L{bx - 2} {by + 6} L{bx + 9} {by - 6}", "#FFFFFF", 3)
        else:
            body += (f'<rect x="{bx - 9}" y="{by - 8}" width="18" height="16" rx="2" fill="none" stroke="#FFFFFF" '
                     f'stroke-width="2.5"/>' + stroke(f"M{bx - 9} {by - 2} H{bx + 9}", "#FFFFFF", 2.5))
    body += (f'<circle cx="{fx}" cy="{fy}" r="24" fill="{GREEN}" stroke="#FFFFFF" stroke-width="3"/>'
             + stroke(f"M{fx - 10} {fy} H{fx + 10} M{fx} {fy - 10} V{fy + 10}", "#FFFFFF", 4))
    return panel(w, h, body)


def dashboard(phone):
    w, h = 320, 240
    if phone:
        (sx, sy, sw, sh), body = device(104, 16, 112, 208, True)
        cols, rows = 1, 4
    else:
        (sx, sy, sw, sh), body = device(48, 28, 224, 184, False)
        cols, rows = 2, 2
    gap = 6
    tw, th = (sw - gap * (cols + 1)) / cols, (sh - gap * (rows + 1)) / rows
    colors = [GREEN, VIOLET, ORANGE, BLUE]
    for i in range(cols * rows):
        c, r = i % cols, i // cols
        x, y = sx + gap + c * (tw + gap), sy + gap + r * (th + gap)
        color = colors[i % 4]
        body += (f'<rect x="{x}" y="{y}" width="{tw}" height="{th}" rx="5" fill="#F7F7F7" stroke="#E2E2E2"/>'
                 f'<rect x="{x + 6}" y="{y + 6}" width="{tw * 0.4}" height="6" rx="3" fill="{color}"/>')
        if i % 4 == 0:
            for b in range(5):
                bh = th * (0.2 + 0.12 * ((b * 3) % 5))
                body += (f'<rect x="{x + 8 + b * (tw - 16) / 5}" y="{y + th - 6 - bh}" width="{(tw - 16) / 5 - 4}" '
                         f'height="{bh}" rx="2" fill="{color}"/>')
        elif i % 4 == 1:
            body += stroke(f"M{x + 8} {y + th - 10} L{x + tw * 0.35} {y + th * 0.5} L{x + tw * 0.6} {y + th * 0.7} "
                           f"L{x + tw - 8} {y + th * 0.3}", color, 3)
        elif i % 4 == 2:
            for k in range(5):
                cx = x + tw * 0.5 + (k - 2) * th * 0.2
                body += f'<circle cx="{cx}" cy="{y + th * 0.62}" r="{th * 0.08}" fill="{color if k < 4 else LIGHT}"/>'
        else:
            body += (f'<circle cx="{x + tw * 0.5}" cy="{y + th * 0.62}" r="{min(tw, th) * 0.24}" fill="none" '
                     f'stroke="{color}" stroke-width="6" stroke-dasharray="30 12"/>')
    return panel(w, h, body)


IMAGES["illust_onboard_phone_intro"] = intro(True)
IMAGES["illust_onboard_intro"] = intro(False)
IMAGES["illust_onboard_booking_phone_tile"] = booking(True)
IMAGES["illust_onboard_booking_tile"] = booking(False)
IMAGES["illust_onboard_modes"] = modes()
IMAGES["illust_onboard_fab_book+redeem"] = fab(True)
IMAGES["illust_onboard_fab_redeem"] = fab(False)
IMAGES["illust_onboard_dash_phone_tile"] = dashboard(True)
IMAGES["illust_onboard_dash_tile"] = dashboard(False)

# The icon font: one group per private-use character, all in one 100 × 100 em square.
GLYPHS = {
    "E60A": stroke("M20 35 L50 65 L80 35", "#000", 12),   # down caret
    "E60B": stroke("M65 20 L35 50 L65 80", "#000", 12),   # left caret
    "E60C": stroke("M35 20 L65 50 L35 80", "#000", 12),   # right caret
    "E60D": stroke("M20 65 L50 35 L80 65", "#000", 12),   # up caret
    "E600": '<circle cx="50" cy="50" r="42" fill="none" stroke="#000" stroke-width="8"/>'
            + stroke("M33 33 L67 67 M67 33 L33 67", "#000", 9),                      # failure
    "E612": '<circle cx="50" cy="50" r="42" fill="none" stroke="#000" stroke-width="8"/>'
            + stroke("M30 52 L45 66 L71 36", "#000", 9),                              # success / confirmed
    "E608": '<circle cx="50" cy="50" r="42" fill="none" stroke="#000" stroke-width="8"/>'
            + stroke("M22 78 L78 22", "#000", 8),                                     # cancelled by the customer
    "E618": stroke("M22 22 L78 78 M78 22 L22 78", "#000", 12),                        # declined
    "E610": '<circle cx="50" cy="50" r="42" fill="none" stroke="#000" stroke-width="8"/>'
            + stroke("M50 25 V50 L67 62", "#000", 8),                                 # time
    "E620": '<circle cx="50" cy="32" r="18" fill="#000"/><path d="M14 92 Q50 40 86 92 Z" fill="#000"/>',  # customer
    "E616": '<path d="M10 12 H50 L90 52 L52 90 L12 50 Z" fill="#000"/><circle cx="30" cy="32" r="8" fill="#FFF"/>',  # deal
    "E631": '<circle cx="50" cy="50" r="42" fill="none" stroke="#000" stroke-width="8"/>'
            + stroke("M36 38 Q36 24 50 24 Q64 24 64 38 Q64 48 50 52 V60", "#000", 8)
            + '<circle cx="50" cy="74" r="6" fill="#000"/>',                          # question
}


def main():
    for name, content in IMAGES.items():
        path = os.path.join(HERE, name + ".svg")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content)
    groups = "".join(f'<g id="u{cp}">{body}</g>' for cp, body in sorted(GLYPHS.items()))
    with open(os.path.join(HERE, "..", "fonts", "merchant-icons.svg"), "w", encoding="utf-8") as f:
        f.write(svg(100, 100, groups))


if __name__ == "__main__":
    main()
