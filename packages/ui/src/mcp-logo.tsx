import type { LucideProps } from "lucide-react";

/** The Model Context Protocol mark, drawn on the icon set's 24-unit box so it sits beside the other icons. */
export function McpLogo({ size = 24, color = "currentColor", strokeWidth: _ignored, ...props }: LucideProps) {
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke={color}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      {...props}
    >
      <g transform="translate(12 12) scale(0.12) translate(-97.5 -97.5)" strokeWidth={14.6}>
        <path d="M25 97.853L92.882 29.971c9.373-9.373 24.569-9.373 33.941 0 9.373 9.372 9.373 24.568 0 33.941L75.558 115.177" />
        <path d="M76.265 114.47l50.558-50.558c9.373-9.373 24.569-9.373 33.942 0l.353.353c9.373 9.373 9.373 24.569 0 33.941l-61.393 61.393a4 4 0 000 5.657l12.607 12.607" />
        <path d="M109.853 46.941L59.648 97.146c-9.372 9.373-9.372 24.569 0 33.941 9.373 9.373 24.569 9.373 33.942 0l50.205-50.205" />
      </g>
    </svg>
  );
}
