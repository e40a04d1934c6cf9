/* Added to the default link of a shipped program: its DWARF unwind tables are left out. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) }
}
INSERT BEFORE .text;
