# complete.bash COMPLETION WORD...: prints the completions the script offers for the last WORD of
# "WORD...", with bash-completion's helpers reduced to what the script uses.
_init_completion()
{
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    cur=${words[cword]}
    prev=${words[cword - 1]}
}
_filedir() { COMPREPLY=(FILES); }
compopt() { :; }
. "$1"
shift
COMP_WORDS=(zintrax-cli "$@")
COMP_CWORD=$#
_zintrax_cli
printf '%s\n' "${COMPREPLY[@]}"
