#!/usr/bin/env bash
# Writes the seed corpora in corpus/ from the rows of the unit tests' tables,
# in each target's input format, as numbered files. Run it again after
# changing a table; the seeds are committed. Inputs that once showed a fault
# are kept in regressions/TARGET/ under a name that says which (run.sh
# replays them before it fuzzes).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
mkdir -p corpus/{str_to_float,float_to_str,evaluate_bmi,layout_reader}
find corpus -type f -name '[0-9][0-9][0-9]' -delete

nbsp=$'\xC2\xA0'
n=0
seed() {  # seed TARGET BYTES...: one file of the bytes, numbered in order
  n=$((n + 1))
  printf '%s' "$2" > "corpus/$1/$(printf '%03d' "$n")"
}

# StrToFloat: decimal separator, thousands separator, text.
for text in "70,5" "70.5" ",5" "5," "," "1,5,0" "1,5e2" "1${nbsp}000" " 70,5 "; do
  seed str_to_float ",${nbsp}${text}"
done
for text in 1.5 1,5 1,000 $' 175\n' $'\t\r 175 \x01\x1F' "1 75" +70 7e1 7E+1 700e-1 -70 5. .5 +.5e1 \
  --7 +-7 0x10 "7 kg" seven 5e 5e+ e5 . 1.2.3 1e5. "   " "" $'\xFF\xFE' "１" 0.1 175 1.75 \
  22.85714285714285714 -0 0 18446744073709551615 9223372036854775807 1e27 1e-5000 0e-9000 \
  2e4932 1e5000 1e-9863 0e9863 1E12345678901234567890 1E-12345678901234567890 \
  1E99999999999999999999999999999999999999 1e4932 1e-4940; do
  seed str_to_float ".,${text}"
done
seed str_to_float ". 175"

# FloatToStr: the double's eight bytes (little-endian), then the separator
# pair (0: "." and ",", 1: "," and a no-break space).
for value in 22.85 25 0.01 -3.5 -0.5 0 "1/3" 1e14 9.999999999999998 1e15 1.5e16 0.00001 0.000001 \
  -0.000001 "2/3" 123456.789 0.1 999999999999999.0 1e300 1.2345e-300 5e-324 "9**9**9" "-9**9**9" \
  "(9**9**9)/(9**9**9)" 1.7976931348623157e308; do
  for pair in 0 1; do
    n=$((n + 1))
    perl -e "print pack('d<', $value), chr($pair)" > "corpus/float_to_str/$(printf '%03d' "$n")"
  done
done

# The compute command: choice (1 male, 2 female), separator pair, then name,
# weight and height, each ended by a NUL.
compute() {
  n=$((n + 1))
  local file
  file="corpus/evaluate_bmi/$(printf '%03d' "$n")"
  printf "\\x$(printf '%02x' "$1")\\x$(printf '%02x' "$2")" > "$file"
  printf '%s\0%s\0%s' "$3" "$4" "$5" >> "$file"
}
compute 0 0 Eva 60 170
compute 1 0 "" 60 170
compute 2 0 Eva "" 170
compute 1 0 Eva 60 ""
compute 2 0 "" "" ""
compute 1 0 Jano 70 175
compute 2 0 Eva 60 170
compute 1 0 "   " 70 175
compute 1 0 Jano " 70 " $'175\t'
compute 1 0 A 100 200
compute 1 0 A 64 160
compute 1 0 A 48 160
compute 1 0 A 128 160
compute 2 0 A 160 200
compute 2 0 A 160.1 200
compute 1 0 A 140 200
compute 1 0 A 120 200
compute 2 0 A 120 200
compute 1 0 A 76 200
compute 2 0 A 76 200
compute 1 0 A 0 175
compute 2 0 A -70 175
compute 1 0 A 70 -175
compute 1 0 A 1e12 1
compute 1 0 A 70 abc
compute 1 0 A abc 175
compute 1 0 A "  " 175
compute 1 0 A 70 0
compute 1 0 A 0 0
compute 1 0 A 70 1e-3000
compute 1 0 A 70 1e3000
compute 1 0 A 1e4000 1e-2000
compute 1 0 A 1e30 100
compute 1 0 A 70 1e5000
compute 2 1 Eva "70,5" 175
compute 3 1 "Ján Nováček" "80,25" "182,5"

# The layout reader: the window's own layout, and the rejected layouts of the
# reader's test table (for the class asked for here).
cp ../../window/unit1.layout corpus/layout_reader/000
layout() { seed layout_reader "$1"; }
layout $'object F: TForm1\n  Caption = \'it\'\'s \'\'here\'\'\'\n  Left = -7\n  object L: TLabel\n    Caption = \'\'\n    Font.Style = []\n  end\nend\n'
layout $'object F: TForm1\n  Colour = 5\nend\n'
layout $'object F: TForm1\n\n  object M: TMemo\n  end\nend\n'
layout $'object F: TForm1\n  object B: TButton\n    OnClick = Button9Click\n  end\nend\n'
layout $'object F: TForm1\n  object L: TLabel\n    TabOrder = 1\n  end\nend\n'
layout $'object F: TForm1\n  object R: TRadioButton\n    OnClick = Button1Click\n  end\nend\n'
layout $'object F: TForm1\n  Left = \'5\'\nend\n'
layout $'object F: TForm1\n  object L: TLabel\n    Font.Color = clPink\n  end\nend\n'
layout $'object F: TForm1\n  object L: TLabel\n    Font.Style = [fsBold, fsWavy]\n  end\nend\n'
layout $'object F: TForm1\n  object L: TLabel\n    ParentFont = false\n  end\nend\n'
layout $'object F: TForm1\n  Caption = \'Form1\nend\n'
layout $'object F: TForm8\nend\n'
layout $'object F: TForm1\n  object B: TButton\n  end\n  object B: TButton\n  end\nend\n'
layout $'object F: TForm1\n  Left = 1\n  Left = 2\nend\n'
layout $'object F: TForm1\n  object B: TButton\n  end\n'
layout $'object F: TForm1\n  object B: TButton\n    object C: TButton\n    end\n  end\nend\n'
layout $'object F: TForm1\nend\nLeft = 1\n'
layout $'object F: TForm1\n  Left 1\nend\n'
layout $'object F: TForm1\n  Left = 4294967296\nend\n'
