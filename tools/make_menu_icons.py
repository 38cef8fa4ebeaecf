#!/usr/bin/env python3
"""Writes the side menu's icons and the main window's pictures as SVG files.

Each icon is drawn once as 24 x 24 line work and written twice: "_White" for a coloured
background and "_Green" for a white one. Run it from the repository root when a drawing
changes; the files it writes are committed.
"""
import os

WHITE = "#FFFFFF"
GREEN = "#01928C"
GRAY = "#9A9A9A"

# Line work of each icon, drawn with stroke="C" (replaced by the colour) on a 24 x 24 grid.
ICONS = {
    "Welcome": '<path d="M3 11 L12 3 L21 11"/><path d="M5 9.5 V21 H19 V9.5"/><path d="M10 21 V15 H14 V21"/>',
    "Income_Tax": '<rect x="4" y="3" width="16" height="18" rx="2"/><path d="M8 8 H16"/><path d="M8 12 H16"/>'
                  '<path d="M8 16 H12"/>',
    "Obligations": '<rect x="4" y="5" width="16" height="16" rx="2"/><path d="M4 10 H20"/><path d="M8 3 V7"/>'
                   '<path d="M16 3 V7"/><path d="M8.5 15 L11 17.5 L15.5 13"/>',
    "Business_Figures": '<path d="M4 20 H20"/><path d="M7 20 V13"/><path d="M12 20 V8"/><path d="M17 20 V4"/>',
    "Individual_Figures": '<circle cx="12" cy="8" r="4"/><path d="M4 21 C4 15.5 20 15.5 20 21"/>',
    "Calculation": '<rect x="5" y="3" width="14" height="18" rx="2"/><rect x="8" y="6" width="8" height="4"/>'
                   '<path d="M8.5 14 H9.5"/><path d="M11.5 14 H12.5"/><path d="M14.5 14 H15.5"/>'
                   '<path d="M8.5 17.5 H9.5"/><path d="M11.5 17.5 H12.5"/><path d="M14.5 17.5 H15.5"/>',
    "Account_Information": '<circle cx="12" cy="12" r="9"/><path d="M12 11 V17"/><path d="M12 7.5 V8"/>',
    "Tax_Payers": '<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20 C2.5 14.5 15.5 14.5 15.5 20"/>'
                  '<path d="M15 4.8 A3.5 3.5 0 0 1 15 11.2"/><path d="M18 15 C20.5 16 21.5 18 21.5 20"/>',
    "Service_Availability": '<path d="M3 12 H7 L9.5 5 L14.5 19 L17 12 H21"/>',
    "Value_Added_Tax": '<path d="M4 4 H13 L20 11 L11 20 L4 13 Z"/><circle cx="8.5" cy="8.5" r="1.5"/>',
    "Businesses": '<rect x="3" y="7" width="18" height="13" rx="2"/><path d="M9 7 V4.5 H15 V7"/>'
                  '<path d="M3 12.5 H21"/>',
    "Options": '<path d="M4 6 H20"/><path d="M4 12 H20"/><path d="M4 18 H20"/><circle cx="9" cy="6" r="2"/>'
               '<circle cx="15" cy="12" r="2"/><circle cx="7" cy="18" r="2"/>',
    "Agents": '<circle cx="12" cy="7" r="3.5"/><path d="M5 21 V17 C5 13 19 13 19 17 V21"/>'
              '<path d="M12 13.5 L10.5 17 L12 20 L13.5 17 Z"/>',
    "Data_Folder": '<path d="M3 6 V19 H21 V8.5 H11.5 L9.5 6 Z"/><path d="M3 11 H21"/>',
    "Backup": '<path d="M4 12 A8 8 0 1 1 6.5 17.8"/><path d="M4 7 V12 H9"/><path d="M12 8 V12 L15 14"/>',
    "Proxy": '<circle cx="12" cy="12" r="9"/><path d="M3 12 H21"/><path d="M12 3 C8 7.5 8 16.5 12 21"/>'
             '<path d="M12 3 C16 7.5 16 16.5 12 21"/>',
    "Update": '<path d="M12 3 V15"/><path d="M7 10 L12 15 L17 10"/><path d="M4 17 V20 H20 V17"/>',
    "Preferences": '<circle cx="12" cy="12" r="3"/><path d="M12 2.5 V5.5"/><path d="M12 18.5 V21.5"/>'
                   '<path d="M2.5 12 H5.5"/><path d="M18.5 12 H21.5"/><path d="M5.3 5.3 L7.4 7.4"/>'
                   '<path d="M16.6 16.6 L18.7 18.7"/><path d="M5.3 18.7 L7.4 16.6"/><path d="M16.6 7.4 L18.7 5.3"/>',
    "Support": '<path d="M4 13 V11 A8 8 0 0 1 20 11 V13"/><rect x="3" y="13" width="4" height="6" rx="1"/>'
               '<rect x="17" y="13" width="4" height="6" rx="1"/><path d="M19 19 C19 21 16 21.5 13 21.5"/>',
    "Help": '<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5 A2.5 2.5 0 1 1 12 12 V14"/>'
            '<path d="M12 17 V17.5"/>',
    "Guides": '<path d="M3 5 C6 4 9 4 12 6 C15 4 18 4 21 5 V19 C18 18 15 18 12 20 C9 18 6 18 3 19 Z"/>'
              '<path d="M12 6 V20"/>',
    "Knowledge_Base": '<path d="M9 18 H15"/><path d="M10 21 H14"/>'
                      '<path d="M12 3 A6 6 0 0 0 8 13.5 C9 14.5 9 15.5 9 16 H15 C15 15.5 15 14.5 16 13.5 A6 6 0 0 0 12 3 Z"/>',
    "Reset": '<path d="M5 12 A7 7 0 1 0 7.5 6.6"/><path d="M5 4 V9 H10"/>',
    "Guidance": '<path d="M4 4 H20 V16 H13 L8 20 V16 H4 Z"/><path d="M8 9 H16"/><path d="M8 12 H13"/>',
    "Unused": '<circle cx="12" cy="12" r="8"/>',
    "Complete": '<circle cx="12" cy="12" r="9"/><path d="M7.5 12.5 L10.5 15.5 L16.5 9"/>',
}

# Which colours each picture is written in. The green help and guidance pictures are the window
# framework's own (its dialogs show them), so only their white forms are written here.
VARIANTS = {"Unused": ["Gray"], "Complete": ["Green"], "Help": ["White"], "Guidance": ["White"]}
COLOURS = {"White": WHITE, "Green": GREEN, "Gray": GRAY}

HEAD = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" '
        'stroke="{c}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">')

LOGO = """<svg xmlns="http://www.w3.org/2000/svg" width="220" height="68" viewBox="0 0 220 68">
<rect x="14" y="12" width="44" height="44" rx="10" fill="#01928C"/>
<path d="M24 24 L36 46 L48 24" fill="none" stroke="#FFFFFF" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="58" cy="12" r="5" fill="#FF6C3A"/>
<text x="70" y="47" font-family="DejaVu Sans, sans-serif" font-size="24" font-weight="bold" fill="#01928C">Vornalk</text>
</svg>
"""


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")
    os.makedirs(out, exist_ok=True)
    for name, body in ICONS.items():
        for variant in VARIANTS.get(name, ["White", "Green"]):
            with open(os.path.join(out, f"{name.lower()}_{variant.lower()}.svg"), "w") as f:
                f.write(HEAD.format(c=COLOURS[variant]) + body + "</svg>\n")
    with open(os.path.join(out, "logo.svg"), "w") as f:
        f.write(LOGO)


if __name__ == "__main__":
    main()
